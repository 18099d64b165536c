#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <functional>

// Answers every modal message box that opens while it lives, as an operator
// would with "OK", and remembers what each one said.
class MessageBoxCatcher : public QObject {
public:
    MessageBoxCatcher();

    struct Box {
        QString title;
        QString text;
        bool critical = false;
    };
    QList<Box> boxes;
    // Called as each box is seen, before it is answered.
    std::function<void()> whenOpen;

private:
    void closeOpenBox();
    QTimer poll_;
};
