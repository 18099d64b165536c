#include "net/MessageReader.h"

#include "net/SocketIo.h"
#include "net/Windows1252.h"
#include "net/WireFormat.h"

// Three reads at most, none past the text: the name's count; the name with
// the text's count behind it, whose size is known once the first count is;
// then the text. The bytes a client may send after the text stay unread.
std::optional<ReceivedMessage> readMessage(int fd)
{
    char nameCount[wire::countSize];
    if (!socketio::readInto(fd, nameCount, wire::countSize))
        return std::nullopt;
    const auto nameSize = wire::parseCount(QByteArrayView(nameCount, wire::countSize));
    if (!nameSize)
        return std::nullopt;
    QByteArray name(*nameSize + wire::countSize, Qt::Uninitialized);
    if (!socketio::readInto(fd, name.data(), name.size()))
        return std::nullopt;
    const auto textSize = wire::parseCount(QByteArrayView(name).last(wire::countSize));
    if (!textSize)
        return std::nullopt;
    name.chop(wire::countSize);
    QByteArray text(*textSize, Qt::Uninitialized);
    if (!socketio::readInto(fd, text.data(), text.size()))
        return std::nullopt;
    return ReceivedMessage{fromWindows1252(name), fromWindows1252(text)};
}
