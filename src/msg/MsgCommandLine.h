#pragma once

#include "net/ChatLine.h"
#include "net/WireFormat.h"

#include <QString>
#include <QStringList>

#include <optional>

// One run of basestation-msg: send TEXT... to a station, or listen as one.
struct MsgRequest {
    enum class Command { Send, Listen };
    Command command = Command::Send;
    QString host = QStringLiteral("127.0.0.1");
    quint16 port = wire::stationPort;
    QString name = QString::fromLatin1(stationNickname);
    QStringList texts;
    int timeoutMs = 0; // send: the time one message may take; 0: no limit
};

struct ParsedMsgCommandLine {
    std::optional<MsgRequest> request; // empty: exit with `exitCode` after printing `output`
    QString output;                    // help or version text for stdout, or an error for stderr
    int exitCode = 0;
};

ParsedMsgCommandLine parseMsgCommandLine(const QStringList &arguments);
