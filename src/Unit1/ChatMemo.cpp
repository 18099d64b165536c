#include "Unit1/ChatMemo.h"

#include "Unit1/view/pacing/RefreshPeriodWait.h"

#include <QPlainTextEdit>
#include <QScreen>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <chrono>

namespace {

// Far more lines than an operator reads back; the characters are what hold
// a flood of the longest lines the protocol carries (two fields of 9,999
// bytes) to a few megabytes of text. Whichever limit is reached first drops
// the oldest lines.
constexpr int memoLineLimit = 5000;
constexpr int memoCharacterLimit = 1'000'000;

std::chrono::milliseconds framePeriod(const QWidget &widget)
{
    const QScreen *screen = widget.screen();
    return std::chrono::floor<std::chrono::milliseconds>(refreshPeriod(screen ? screen->refreshRate() : 0.0));
}

} // namespace

ChatMemo::ChatMemo(QPlainTextEdit &memo) : QObject(&memo), memo_(memo)
{
    memo_.setMaximumBlockCount(memoLineLimit);
    // A scroll bar that paints its own background spares the group box
    // behind it a repaint whenever the memo changes.
    memo_.verticalScrollBar()->setAutoFillBackground(true);
    frame_.setSingleShot(true);
    frame_.setTimerType(Qt::PreciseTimer);
    connect(&frame_, &QTimer::timeout, this, &ChatMemo::flush);
}

void ChatMemo::append(const QString &line)
{
    pending_ << line;
    if (!frame_.isActive())
        frame_.start(framePeriod(memo_));
}

void ChatMemo::appendNow(const QString &line)
{
    pending_ << line;
    flush();
}

// One paragraph per line: the lines hold no line breaks of their own.
void ChatMemo::flush()
{
    frame_.stop();
    if (pending_.isEmpty())
        return;
    memo_.appendPlainText(pending_.join(QLatin1Char('\n')));
    pending_.clear();
    dropOldestBeyondCharacterLimit();
}

void ChatMemo::dropOldestBeyondCharacterLimit()
{
    QTextDocument &document = *memo_.document();
    const int excess = document.characterCount() - memoCharacterLimit;
    if (excess <= 0)
        return;
    int dropped = 0;
    QTextBlock kept = document.firstBlock();
    while (dropped < excess && kept != document.lastBlock()) {
        dropped += kept.length();
        kept = kept.next();
    }
    QTextCursor cursor(&document);
    cursor.setPosition(kept.position(), QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
}
