#pragma once

#include <QApplication>

// The application object. Qt cannot carry an exception through its event
// dispatch, so an error raised inside any event handler is caught here, in
// one place: it ends that handler, the standard error box shows it, and the
// program goes on with the next event.
class TApplication : public QApplication {
public:
    TApplication(int &argc, char **argv);

    bool notify(QObject *receiver, QEvent *event) override;

    // Shows the modal error box for a message, captioned with Title().
    void ShowException(const QString &message);
    QString Title() const;
};
