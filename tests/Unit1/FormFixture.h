#pragma once

#include "Unit1/Form1.h"
#include "Unit1/view/TDXDraw.h"
#include "tests/support/Click.h"
#include "tests/support/RecordingPort.h"

#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

// A real main window, shown and active, whose orders land in a recording port.
class FormFixture : public testing::Test {
protected:
    void SetUp() override
    {
        // Port 0: the message server takes whatever port is free.
        form = std::make_unique<TForm1>(port.base, 0);
        form->show();
        form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    }

    void connectBase() { click(form->Button1); }

    RecordingPort port;
    std::unique_ptr<TForm1> form;
};
