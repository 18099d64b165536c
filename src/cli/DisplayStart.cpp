#include "cli/DisplayStart.h"

#include "cli/CommandLine.h"
#include "posix/LogLine.h"

#include <QByteArray>
#include <QString>

#include <cstdlib>
#include <mutex>
#include <vector>

namespace cli {

namespace {

// The context's texts are Qt's own static strings, so they outlive the start.
struct HeldMessage {
    QtMsgType type;
    const char *file;
    int line;
    const char *function;
    const char *category;
    QString text;
};

std::mutex heldMutex;
std::vector<HeldMessage> heldMessages;
const char *advice = nullptr;

QByteArray describeVariable(const char *name)
{
    const QByteArray value = qgetenv(name);
    return value.isEmpty() ? QByteArray(name) + " not set" : QByteArray(name) + "=\"" + value + '"';
}

// What the platform plugin itself said of why it could not start ("could
// not connect to display :1"), or nothing: the plugin loader's own lines
// are Qt's generic advice.
QByteArray platformReason()
{
    const std::lock_guard lock(heldMutex);
    for (const HeldMessage &message : heldMessages) {
        const QByteArray category(message.category ? message.category : "");
        if (category.startsWith("qt.qpa.") && category != "qt.qpa.plugin")
            return ": " + message.text.toLocal8Bit();
    }
    return {};
}

// Qt's one fatal error while it starts is that no platform could start.
[[noreturn]] void endWithoutDisplay()
{
    logLine("cannot open the window: no usable display (%s, %s)%s%s%s", describeVariable("DISPLAY").constData(),
            describeVariable("WAYLAND_DISPLAY").constData(), platformReason().constData(), advice ? "; " : "",
            advice ? advice : "");
    std::_Exit(usageErrorStatus);
}

void holdMessage(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    if (type == QtFatalMsg)
        endWithoutDisplay();
    const std::lock_guard lock(heldMutex);
    heldMessages.push_back({type, context.file, context.line, context.function, context.category, text});
}

} // namespace

HeldStartMessages::HeldStartMessages(const char *startAdvice) : previous_(qInstallMessageHandler(holdMessage))
{
    advice = startAdvice;
}

HeldStartMessages::~HeldStartMessages()
{
    qInstallMessageHandler(previous_);
    const std::lock_guard lock(heldMutex);
    for (const HeldMessage &message : heldMessages)
        previous_(message.type, QMessageLogContext(message.file, message.line, message.function, message.category),
                  message.text);
    heldMessages.clear();
}

} // namespace cli
