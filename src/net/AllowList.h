#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

#include <optional>
#include <vector>

#include <netinet/in.h>

struct ParsedAllowList;

// The peers whose orders a serving station acts on: IPv4 addresses and
// networks. The empty list, the station's default, allows every peer.
class AllowList {
public:
    // Items "A.B.C.D" or "A.B.C.D/BITS" (BITS 0 to 32), separated by commas,
    // from each text. A network with host bits set under its mask
    // ("10.0.0.5/8") is refused rather than widened: it is most likely one
    // host with a mistyped length, and widening it would let in 16 million.
    static ParsedAllowList parse(const QStringList &texts);

    // `address` in network byte order, as sockaddr_in keeps it: it is asked
    // on every served message, so it costs one mask and compare per entry.
    bool allows(in_addr_t address) const;

private:
    struct Network {
        in_addr_t address; // network byte order, host bits 0
        in_addr_t mask;    // network byte order
    };

    static std::optional<Network> parseItem(QStringView item, QString &why);

    std::vector<Network> networks_;
};

struct ParsedAllowList {
    std::optional<AllowList> list; // empty: `error` names the first bad item and why
    QString error;
};
