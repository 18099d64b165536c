#pragma once

#include <QString>
#include <QStringView>

#include <optional>

#include <netinet/in.h>

// IPv4 addresses as the station's options and lines write them: dotted quads
// of decimal numbers 0 to 255. Never a host name, whose lookup at start-up
// could hang or give another answer tomorrow, nor the short or octal forms
// some tools take ("10.1", "010.0.0.1"), which read as another address than
// a person means. In network byte order, as sockaddr_in keeps them.
std::optional<in_addr_t> parseIpv4(QStringView text);
QString ipv4Text(in_addr_t address);
