#pragma once

#include "input/DXInput.h"

#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

#include <ostream>

// Lets failures name the states of a set.
inline void PrintTo(const TDXInputStates &states, std::ostream *os)
{
    static const char *const DirNames[] = {"DirUp", "DirDown", "DirLeft", "DirRight"};
    *os << '{';
    for (int s = 0; s < InputStateCount; ++s) {
        if (!states.contains(TDXInputState(s)))
            continue;
        if (s < InputButton1)
            *os << ' ' << DirNames[s];
        else
            *os << " InputButton" << s - InputButton1 + 1;
    }
    *os << " }";
}

// Shows a window and waits until it is the active one.
inline void bringToFront(QWidget &window)
{
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
}

// The main window in front, and the direction input made for it.
struct FrontMainWindow {
    FrontMainWindow() { bringToFront(window); }

    TDXInputStates update()
    {
        input.Update();
        return input.States();
    }

    QWidget window;
    TDXInput input{&window};
};
