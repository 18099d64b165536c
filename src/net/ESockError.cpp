/*
 * Turns errno values from failed socket calls into the Winsock-numbered texts the message client
 * reports. winsockNumberForErrno maps errno through one table. socketErrorText then looks that
 * number up in a second table and formats it. socketError chains the two and wraps the text in an
 * ESockError. Both lookups are linear scans of small constant arrays, and an unmatched value
 * passes through as its own number.
 */
#include "net/ESockError.h"

#include <cerrno>
#include <iterator>

namespace {

// One entry of the table that socketErrorText scans by number.
struct WinsockDescription {
    int number;
    const char *description;
};

// Every number a TCP connection can meet; 10035 (would block) is waited on, never raised.
constexpr WinsockDescription descriptions[] = {
    {10004, "Interrupted system call"},
    {10009, "Bad file number"},
    {10013, "Permission denied"},
    {10014, "Bad address"},
    {10022, "Invalid argument"},
    {10024, "Too many open files"},
    {10035, "Operation would block"},
    {10036, "Operation now in progress"},
    {10037, "Operation already in progress"},
    {10038, "Socket operation on non-socket"},
    {10039, "Destination address required"},
    {10040, "Message too long"},
    {10041, "Protocol wrong type for socket"},
    {10042, "Bad protocol option"},
    {10043, "Protocol not supported"},
    {10044, "Socket type not supported"},
    {10045, "Operation not supported on socket"},
    {10046, "Protocol family not supported"},
    {10047, "Address family not supported by protocol family"},
    {10048, "Address already in use"},
    {10049, "Can't assign requested address"},
    {10050, "Network is down"},
    {10051, "Network is unreachable"},
    {10052, "Network dropped connection or reset"},
    {10053, "Software caused connection abort"},
    {10054, "Connection reset by peer"},
    {10055, "No buffer space available"},
    {10056, "Socket is already connected"},
    {10057, "Socket is not connected"},
    {10058, "Can't send after socket shutdown"},
    {10059, "Too many references"},
    {10060, "Connection timed out"},
    {10061, "Connection refused"},
    {10062, "Too many levels of symbolic links"},
    {10063, "Name too long"},
    {10064, "Host is down"},
    {10065, "No route to Host"},
    {10066, "Directory not empty"},
    {10067, "Too many processes"},
    {10068, "Too many users"},
    {10069, "Disk quota exceeded"},
    {10070, "Stale file handle"},
    {10071, "Too many levels of remote in path"},
    {10091, "Network subsystem is unavailable"},
    {10092, "Winsock version not supported"},
    {10093, "Socket layer not initialised"},
    {11001, "Host not found"},
    {11002, "Host not found, try again"},
    {11003, "Non-recoverable name server error"},
    {11004, "Valid name, no address of the requested type"},
};

// Pairs one errno value with the Winsock number reported for it.
struct ErrnoToWinsock {
    int errnoValue;
    int winsockNumber;
};

// Several errno values share a number, so a number cannot tell which errno caused it. EACCES and
// EPERM both give 10013, EMFILE and ENFILE 10024, ENOBUFS and ENOMEM 10055, and EPIPE and
// ESHUTDOWN 10058. The first matching entry wins.
constexpr ErrnoToWinsock errnoTable[] = {
    {EINTR, 10004},           {EBADF, 10009},           {EACCES, 10013},        {EPERM, 10013},
    {EFAULT, 10014},          {EINVAL, 10022},          {EMFILE, 10024},        {ENFILE, 10024},
    {EWOULDBLOCK, 10035},     {EINPROGRESS, 10036},     {EALREADY, 10037},      {ENOTSOCK, 10038},
    {EDESTADDRREQ, 10039},    {EMSGSIZE, 10040},        {EPROTOTYPE, 10041},    {ENOPROTOOPT, 10042},
    {EPROTONOSUPPORT, 10043}, {ESOCKTNOSUPPORT, 10044}, {EOPNOTSUPP, 10045},    {EPFNOSUPPORT, 10046},
    {EAFNOSUPPORT, 10047},    {EADDRINUSE, 10048},      {EADDRNOTAVAIL, 10049}, {ENETDOWN, 10050},
    {ENETUNREACH, 10051},     {ENETRESET, 10052},       {ECONNABORTED, 10053},  {ECONNRESET, 10054},
    {ENOBUFS, 10055},         {ENOMEM, 10055},          {EISCONN, 10056},       {ENOTCONN, 10057},
    {ESHUTDOWN, 10058},       {EPIPE, 10058},           {ETOOMANYREFS, 10059},  {ETIMEDOUT, 10060},
    {ECONNREFUSED, 10061},    {ELOOP, 10062},           {ENAMETOOLONG, 10063},  {EHOSTDOWN, 10064},
    {EHOSTUNREACH, 10065},    {ENOTEMPTY, 10066},       {EUSERS, 10068},        {EDQUOT, 10069},
    {ESTALE, 10070},          {EREMOTE, 10071},
};

} // namespace

// The number, then a colon with no space, then the description: 10061 gives "10061:Connection
// refused".
QString socketErrorText(int winsockNumber)
{
    for (const auto &entry : descriptions) {
        if (entry.number == winsockNumber)
            return QString::number(winsockNumber) + u':' + QString::fromLatin1(entry.description);
    }
    // A number missing from the description table still appears in the text, so the operator can
    // look it up.
    return QStringLiteral("N° d'erreur inconnu ") + QString::number(winsockNumber);
}

// Example: ECONNREFUSED gives 10061, and ETIMEDOUT gives 10060.
int winsockNumberForErrno(int errnoValue)
{
    for (const auto &entry : errnoTable) {
        if (entry.errnoValue == errnoValue)
            return entry.winsockNumber;
    }
    // An unmapped errno comes back unchanged. socketErrorText then gives the unknown-number text,
    // unless that value happens to equal a listed number.
    return errnoValue;
}

// Example: ETIMEDOUT becomes 10060, then "10060:Connection timed out", which is the error's
// what().
ESockError socketError(int errnoValue) { return ESockError(socketErrorText(winsockNumberForErrno(errnoValue))); }
