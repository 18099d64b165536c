/*
 * Polls every five milliseconds for a visible modal message box, records it, runs the hook, then
 * answers it with Ok.
 */
#include "tests/support/MessageBoxCatcher.h"

#include <QApplication>
#include <QMessageBox>

MessageBoxCatcher::MessageBoxCatcher()
{
    connect(&poll_, &QTimer::timeout, this, &MessageBoxCatcher::closeOpenBox);
    poll_.start(5);
}

void MessageBoxCatcher::closeOpenBox()
{
    auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
    if (!box || !box->isVisible())
        return;
    boxes.append({box->windowTitle(), box->text(), box->icon() == QMessageBox::Critical});
    if (whenOpen)
        whenOpen();
    // Answering last lets the hook see the box while it is still open.
    box->done(QMessageBox::Ok);
}
