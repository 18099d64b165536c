#pragma once

#include <QObject>
#include <QStringList>
#include <QTimer>

class QPlainTextEdit;

// The chat memo's lines, always added at its end. The lines that arrive
// within one frame go in together, with one layout and one repaint, so a
// stream of messages costs a repaint per frame, not per line. The memo keeps
// only its latest lines (see ChatMemo.cpp), so no flood of lines can grow the
// station without bound.
class ChatMemo : public QObject {
public:
    explicit ChatMemo(QPlainTextEdit &memo);

    // Shows the line within one frame, after every line added before it.
    void append(const QString &line);
    // Shows the line now, after every line added before it: for a line that
    // must stand in the memo before an error box opens.
    void appendNow(const QString &line);

private:
    void flush();
    void dropOldestBeyondCharacterLimit();

    QPlainTextEdit &memo_;
    QStringList pending_;
    QTimer frame_;
};
