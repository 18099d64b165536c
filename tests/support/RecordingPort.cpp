#include "tests/support/RecordingPort.h"

#include "base/SendToBase.h"

#include <utility>

RecordingPort::RecordingPort() { setBasePort(this); }

RecordingPort::~RecordingPort() { setBasePort(nullptr); }

std::vector<std::uint8_t> RecordingPort::take() { return std::exchange(bytes, {}); }
