#pragma once

#include <QString>

#include <stdexcept>

// The one error class of the message client; what() is UTF-8.
class ESockError : public std::runtime_error {
public:
    using runtime_error::runtime_error;
    explicit ESockError(const QString &message) : runtime_error(message.toStdString()) {}
};

// "NUMBER:Description", or "N° d'erreur inconnu NUMBER" for a number without a description.
QString socketErrorText(int winsockNumber);

// Winsock numbering of this platform's errno; an errno without a counterpart is returned unchanged.
int winsockNumberForErrno(int errnoValue);

// The socket error text of errno as an error, ready to throw.
ESockError socketError(int errnoValue);
