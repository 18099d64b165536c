#include "cli/CommandLine.h"
#include "ProjectVersion.h"

#include <csignal>
#include <cstdio>

namespace cli {

QString usageErrorText(const QString &program, const QString &message)
{
    return QStringLiteral("%1: %2\nTry '%1 --help'.\n").arg(program, message);
}

QString versionText(const QString &program)
{
    return QStringLiteral("%1 %2\n").arg(program, QLatin1String(projectVersion));
}

std::optional<uint> numberInRange(const QString &text, uint lowest, uint highest)
{
    bool ok = false;
    const uint value = text.toUInt(&ok);
    if (!ok || value < lowest || value > highest)
        return std::nullopt;
    return value;
}

std::optional<quint16> tcpPort(const QString &text, uint lowest)
{
    const std::optional<uint> port = numberInRange(text, lowest, 65535);
    if (!port)
        return std::nullopt;
    return static_cast<quint16>(*port);
}

int exitAfterPrinting(const QString &text, int status)
{
    std::FILE *stream = status == 0 ? stdout : stderr;
    std::fputs(text.toLocal8Bit().constData(), stream);
    std::fflush(stream);
    return status;
}

void treatBrokenPipesAsErrors() { std::signal(SIGPIPE, SIG_IGN); }

} // namespace cli
