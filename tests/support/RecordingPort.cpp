/*
 * take hands back the recorded bytes and leaves the record empty.
 */
#include "tests/support/RecordingPort.h"

#include <utility>

std::vector<std::uint8_t> RecordingPort::take() { return std::exchange(bytes, {}); }
