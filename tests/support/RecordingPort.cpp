#include "RecordingPort.h"

#include "SendToBase.h"

#include <utility>

RecordingPort::RecordingPort() : previous_(basePort()) { setBasePort(this); }

RecordingPort::~RecordingPort() { setBasePort(previous_); }

std::vector<std::uint8_t> RecordingPort::take() { return std::exchange(bytes, {}); }
