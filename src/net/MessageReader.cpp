#include "MessageReader.h"

#include "SocketIo.h"
#include "Windows1252.h"
#include "WireFormat.h"

namespace {

std::optional<QByteArray> readCountedField(int fd)
{
    const auto countField = socketio::readExactly(fd, wire::countSize);
    if (!countField)
        return std::nullopt;
    const auto count = wire::parseCount(*countField);
    if (!count)
        return std::nullopt;
    if (*count == 0)
        return QByteArray();
    return socketio::readExactly(fd, *count);
}

} // namespace

std::optional<ReceivedMessage> readMessage(int fd)
{
    const auto name = readCountedField(fd);
    if (!name)
        return std::nullopt;
    const auto text = readCountedField(fd);
    if (!text)
        return std::nullopt;
    return ReceivedMessage{fromWindows1252(*name), fromWindows1252(*text)};
}
