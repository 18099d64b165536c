#pragma once

#include <QApplication>

// The application object. The station's handlers catch their own errors
// (runHandler); an error raised anywhere else inside event dispatch is caught
// here, as the last place before it would end the program, and shown in the
// same error box.
class TApplication : public QApplication {
public:
    TApplication(int &argc, char **argv);

    bool notify(QObject *receiver, QEvent *event) override;
};
