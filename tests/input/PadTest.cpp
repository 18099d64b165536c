// Pads through SDL's game-controller layer, driven by SDL's own virtual
// pads: the standard names, the d-pad, the enable and stop buttons, the
// choice among pads, a mappings file, and pads that come and go.
#include "input/VirtualPad.h"
#include "tests/input/InputTestSupport.h"
#include "tests/support/VirtualJoystick.h"

#include <QSignalSpy>
#include <QTemporaryFile>
#include <SDL.h>

#include <memory>
#include <optional>

namespace {

PadSettings withEnable(int button)
{
    PadSettings settings;
    settings.enableButton = button;
    return settings;
}

PadSettings hotplug(int enableButton = PadSettings::noButton)
{
    PadSettings settings = withEnable(enableButton);
    settings.hotplug = true;
    return settings;
}

struct PadFixture : testing::Test {
    void SetUp() override
    {
        if (!noJoystickPresent())
            GTEST_SKIP() << "a joystick is attached to this machine, or SDL has no joysticks";
    }

    // A pad attached now, then a direction input that finds it at start.
    void attachThenStart(const PadSettings &settings = {})
    {
        pad = std::make_unique<VirtualPad>(QStringLiteral("Manette de test"));
        ASSERT_TRUE(pad->attached());
        start(settings);
    }
    void start(const PadSettings &settings)
    {
        front.emplace();
        front->input.usePads(settings);
    }

    std::unique_ptr<VirtualPad> pad;
    std::optional<FrontMainWindow> front;
};

struct PadPose {
    int leftX = 0, leftY = 0, rightX = 0;
    int button = SDL_CONTROLLER_BUTTON_INVALID;
};

struct PadPoseCase {
    const char *name;
    PadPose pose;
    TDXInputStates held;
};

const PadPoseCase padPoseCases[] = {
    {"centre", {}, {}},
    {"stick exactly half-way left", {.leftX = -16384}, {}},
    {"stick just beyond half-way left", {.leftX = -16385}, {DirLeft}},
    {"stick full right", {.leftX = 32767}, {DirRight}},
    {"stick full forward", {.leftY = -32768}, {DirUp}},
    {"stick diagonal back right", {.leftX = 20000, .leftY = 20000}, {DirRight, DirDown}},
    {"right stick only", {.rightX = -32768}, {}},
    {"d-pad up", {.button = SDL_CONTROLLER_BUTTON_DPAD_UP}, {DirUp, InputButton12}},
    {"d-pad down", {.button = SDL_CONTROLLER_BUTTON_DPAD_DOWN}, {DirDown, InputButton13}},
    {"d-pad left", {.button = SDL_CONTROLLER_BUTTON_DPAD_LEFT}, {DirLeft, InputButton14}},
    {"d-pad right with the stick left",
     {.leftX = -32768, .button = SDL_CONTROLLER_BUTTON_DPAD_RIGHT},
     {DirLeft, DirRight, InputButton15}},
    {"button a", {.button = SDL_CONTROLLER_BUTTON_A}, {InputButton1}},
};

TEST_F(PadFixture, AMappedPadSteersWithItsLeftStickAndItsDpad)
{
    attachThenStart();
    EXPECT_EQ(front->input.padStatus(), QStringLiteral("manette : Manette de test"));
    for (const PadPoseCase &c : padPoseCases) {
        SCOPED_TRACE(c.name);
        pad->setAxis(SDL_CONTROLLER_AXIS_LEFTX, c.pose.leftX);
        pad->setAxis(SDL_CONTROLLER_AXIS_LEFTY, c.pose.leftY);
        pad->setAxis(SDL_CONTROLLER_AXIS_RIGHTX, c.pose.rightX);
        for (int b = 0; b < SDL_CONTROLLER_BUTTON_MAX; ++b)
            pad->setButton(b, b == c.pose.button);
        EXPECT_EQ(front->update(), c.held);
    }
}

TEST_F(PadFixture, TheEnableButtonGatesThePadsDirectionsButNotTheKeyboard)
{
    attachThenStart(withEnable(SDL_CONTROLLER_BUTTON_LEFTSHOULDER));
    pad->setAxis(SDL_CONTROLLER_AXIS_LEFTX, -32768);
    EXPECT_EQ(front->update(), TDXInputStates{});
    pad->setButton(SDL_CONTROLLER_BUTTON_LEFTSHOULDER, true);
    EXPECT_TRUE(front->update().contains(DirLeft));
    pad->setButton(SDL_CONTROLLER_BUTTON_LEFTSHOULDER, false);
    EXPECT_FALSE(front->update().contains(DirLeft));
    QTest::keyPress(&front->window, Qt::Key_Up);
    EXPECT_EQ(front->update(), TDXInputStates{DirUp});
}

TEST_F(PadFixture, TheStopButtonGivesOnePressPerPressWhateverWindowIsInFront)
{
    PadSettings settings;
    settings.stopButton = SDL_CONTROLLER_BUTTON_B;
    attachThenStart(settings);
    EXPECT_FALSE(front->input.takeStopPressed());
    pad->setButton(SDL_CONTROLLER_BUTTON_B, true);
    QWidget other;
    bringToFront(other);
    EXPECT_TRUE(front->input.takeStopPressed());
    EXPECT_FALSE(front->input.takeStopPressed()) << "still held: no second press";
    pad->setButton(SDL_CONTROLLER_BUTTON_B, false);
    EXPECT_FALSE(front->input.takeStopPressed());
    // Pressed and released between two takes, seen by an Update between them.
    bringToFront(front->window);
    pad->setButton(SDL_CONTROLLER_BUTTON_B, true);
    front->update();
    pad->setButton(SDL_CONTROLLER_BUTTON_B, false);
    EXPECT_TRUE(front->input.takeStopPressed());
}

TEST_F(PadFixture, TheChosenPadByPositionOrPartOfItsName)
{
    VirtualPad alpha(QStringLiteral("Alpha pad"));
    VirtualPad beta(QStringLiteral("Beta pad"));
    ASSERT_TRUE(beta.attached());
    const struct {
        const char *choice;
        const char *status;
    } cases[] = {{"", "manette : Alpha pad"},
                 {"1", "manette : Beta pad"},
                 {"BETA", "manette : Beta pad"},
                 {"gamma", ""},
                 {"2", ""}};
    front.emplace();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.choice);
        PadSettings settings;
        settings.choice = QString::fromLatin1(c.choice);
        front->input.usePads(settings);
        EXPECT_EQ(front->input.padStatus(), QString::fromUtf8(c.status));
    }
    beta.setAxis(SDL_CONTROLLER_AXIS_LEFTX, 32767);
    alpha.setAxis(SDL_CONTROLLER_AXIS_LEFTX, -32768);
    PadSettings beta1;
    beta1.choice = QStringLiteral("beta");
    front->input.usePads(beta1);
    EXPECT_EQ(front->update(), TDXInputStates{DirRight});
}

// SDL 2.26 maps its virtual joysticks by their own description only, never
// from a file, so what a file's mapping does to a pad cannot be seen here:
// what is seen is that the file reaches SDL, for as long as the input runs.
TEST_F(PadFixture, AMappingsFileIsGivenToSdl)
{
    const char guidText[] = "03000000de2800000112000001000000";
    QTemporaryFile file;
    ASSERT_TRUE(file.open());
    file.write("# for this machine, and another's\n" + QByteArray(guidText)
               + ",Manette du fichier,a:b0,leftx:a0,lefty:a1,platform:Linux,\n" + "not a mapping,platform:Windows,\n");
    file.close();
    front.emplace();
    const SDL_JoystickGUID guid = SDL_JoystickGetGUIDFromString(guidText);
    PadSettings settings;
    settings.mappingsFile = file.fileName();
    front->input.usePads(settings);
    char *mapping = SDL_GameControllerMappingForGUID(guid);
    ASSERT_NE(mapping, nullptr);
    EXPECT_TRUE(QByteArray(mapping).contains("Manette du fichier")) << mapping;
    SDL_free(mapping);
}

TEST_F(PadFixture, AMappingsFileSdlCannotUseIsRefused)
{
    QTemporaryFile noMapping;
    ASSERT_TRUE(noMapping.open());
    noMapping.write("# a comment, then a line that is no mapping\nleftx:a0\n");
    noMapping.close();
    front.emplace();
    const struct {
        QString path;
        QString said;
    } cases[] = {{noMapping.fileName(), QStringLiteral("line 2 of ") + noMapping.fileName()},
                 {QStringLiteral("/nonexistent/db.txt"),
                  QStringLiteral("cannot read the gamepad mappings in /nonexistent/db.txt")}};
    for (const auto &c : cases) {
        PadSettings settings;
        settings.mappingsFile = c.path;
        try {
            front->input.usePads(settings);
            ADD_FAILURE() << c.path.toStdString() << " taken";
        } catch (const std::runtime_error &error) {
            EXPECT_TRUE(QString::fromUtf8(error.what()).contains(c.said)) << error.what();
        }
    }
}

TEST_F(PadFixture, WithoutHotplugAPadPluggedInLaterIsNotUsed)
{
    start({});
    VirtualPad later;
    later.setAxis(SDL_CONTROLLER_AXIS_LEFTX, -32768);
    EXPECT_EQ(front->update(), TDXInputStates{});
    EXPECT_EQ(front->input.padStatus(), QString());
}

TEST_F(PadFixture, HotplugOpensAPadPluggedInSaysSoAndForgetsItWhenUnplugged)
{
    start(hotplug());
    QSignalSpy changes(&front->input, &TDXInput::padChanged);
    EXPECT_EQ(front->input.padStatus(), QString());
    pad = std::make_unique<VirtualPad>(QStringLiteral("Manette de test"));
    front->update();
    pad->setAxis(SDL_CONTROLLER_AXIS_LEFTX, -32768);
    EXPECT_EQ(front->update(), TDXInputStates{DirLeft});
    EXPECT_EQ(front->input.padStatus(), QStringLiteral("manette : Manette de test"));
    pad.reset();
    EXPECT_EQ(front->update(), TDXInputStates{});
    EXPECT_EQ(front->input.padStatus(), QString::fromUtf8("manette débranchée"));
    ASSERT_EQ(changes.size(), 2);
    EXPECT_EQ(changes[0][0].toString(), QString::fromUtf8("Manette branchée : Manette de test"));
    EXPECT_EQ(changes[1][0].toString(), QString::fromUtf8("Manette débranchée : Manette de test"));
}

TEST_F(PadFixture, APadThatComesBackDrivesOnlyOnceSeenCentredAndItsEnableButtonPressedAnew)
{
    attachThenStart(hotplug(SDL_CONTROLLER_BUTTON_LEFTSHOULDER));
    pad->setButton(SDL_CONTROLLER_BUTTON_LEFTSHOULDER, true);
    pad->setAxis(SDL_CONTROLLER_AXIS_LEFTX, -32768);
    ASSERT_TRUE(front->update().contains(DirLeft)) << "the pad present at start drives at once";
    pad.reset();
    front->update();

    pad = std::make_unique<VirtualPad>(QStringLiteral("De retour"));
    const struct {
        const char *step;
        int leftX;
        bool enable;
        bool left;
    } steps[] = {
        {"back, pushed, enable held", -32768, true, false},
        {"centred, enable still held", 0, true, false},
        {"pushed again, enable still held", -32768, true, false},
        {"enable released", -32768, false, false},
        {"enable pressed anew", -32768, true, true},
    };
    for (const auto &s : steps) {
        SCOPED_TRACE(s.step);
        pad->setAxis(SDL_CONTROLLER_AXIS_LEFTX, s.leftX);
        pad->setButton(SDL_CONTROLLER_BUTTON_LEFTSHOULDER, s.enable);
        EXPECT_EQ(front->update().contains(DirLeft), s.left);
    }
    EXPECT_EQ(front->input.padStatus(), QStringLiteral("manette : De retour"));
}

TEST_F(PadFixture, APadThatComesBackWithoutEnableButtonWaitsForTheStickCentred)
{
    attachThenStart(hotplug());
    pad.reset();
    front->update();
    pad = std::make_unique<VirtualPad>();
    pad->setButton(SDL_CONTROLLER_BUTTON_DPAD_UP, true);
    EXPECT_FALSE(front->update().contains(DirUp));
    EXPECT_FALSE(front->update().contains(DirUp));
    pad->setButton(SDL_CONTROLLER_BUTTON_DPAD_UP, false);
    front->update();
    pad->setButton(SDL_CONTROLLER_BUTTON_DPAD_UP, true);
    EXPECT_TRUE(front->update().contains(DirUp));
}

} // namespace
