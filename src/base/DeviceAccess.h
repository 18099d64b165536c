#pragma once

#include <string>
#include <vector>

// What the operator is told when a device named on the command line cannot
// be opened, and which devices there are: users of USB serial boards meet a
// missing group and a device renamed by a replug more than anything else.

enum class DeviceKind { Serial, Parallel };

// The devices of that kind present under ROOT ("/dev"), stable names first:
// /dev/serial/by-id/*, /dev/ttyUSB*, /dev/ttyACM* for serial lines,
// /dev/parport* for parallel ports. A stable name is followed by the device
// it points to, in parentheses.
std::vector<std::string> presentDevices(DeviceKind kind, const std::string &root = "/dev");

// "cannot open DEVICE: REASON", and for a refusal the device's group and
// the command that joins it, for a missing device the ones present.
std::string openFailureText(const std::string &device, int error, DeviceKind kind);

// Every port the station can be given, one --port spec a line, for --list-ports.
std::string portListText(const std::string &root = "/dev");
