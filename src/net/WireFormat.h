#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <optional>

// One connection carries one message: name count, name, text count, text,
// and the server answers with a fixed reply.
namespace wire {

// Every station listens on this TCP port unless told otherwise.
inline constexpr quint16 stationPort = 6711;

inline constexpr int countSize = 4;
inline constexpr int maxFieldBytes = 9999;
inline constexpr char reply[] = "OK              ";
inline constexpr int replySize = sizeof reply - 1;

// The count as "%.4d" followed by the bytes; the caller has checked the size.
QByteArray countedField(const QByteArray &bytes);

// Throws ESockError when a name or a text cannot be framed by a four-digit count.
void checkFramable(const QByteArray &name, const QByteArray &text);

// A count field read as a decimal integer: an optional '-' then digits only,
// leading zeros allowed; nothing else (no '+', no spaces). A value of 0 or
// less stands for an empty field, so it comes back as 0.
std::optional<int> parseCount(QByteArrayView field);

} // namespace wire
