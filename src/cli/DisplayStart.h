#pragma once

#include <QtGlobal>

#include <memory>

namespace cli {

// While it lives, Qt's messages are held back, and Qt's one fatal error
// while it starts (no platform could start: no display, or one that refuses
// the connection) ends the program as on any other start-up failure: one line
// on standard error, ending with ADVICE if given, and exit status 2. Once it
// ends, the held messages go where they would have gone.
class HeldStartMessages {
public:
    explicit HeldStartMessages(const char *advice = nullptr);
    ~HeldStartMessages();
    HeldStartMessages(const HeldStartMessages &) = delete;
    HeldStartMessages &operator=(const HeldStartMessages &) = delete;

private:
    QtMessageHandler previous_;
};

// Creates the application object, which connects to the display, so that a
// missing display is the one line above instead of Qt's own advice.
template <class App>
std::unique_ptr<App> startOnDisplay(int &argc, char **argv, const char *advice = nullptr)
{
    const HeldStartMessages held(advice);
    return std::make_unique<App>(argc, argv);
}

} // namespace cli
