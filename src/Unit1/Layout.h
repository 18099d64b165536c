#pragma once

#include "Unit1/view/TDXDraw.h"

#include <QRect>
#include <QString>

#include <span>
#include <variant>

class TForm1;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;

// The member of the window that holds a control; its type is the control's kind.
using ControlMember =
    std::variant<TDXDraw * TForm1::*, QGroupBox * TForm1::*, QPushButton * TForm1::*, QRadioButton * TForm1::*,
                 QPlainTextEdit * TForm1::*, QLabel * TForm1::*, QLineEdit * TForm1::*>;

// The main window's controls as the layout draws them: one row a control,
// read by the window when it builds itself and by its tests.
struct ControlSpec {
    const char *name;
    ControlMember member;
    QGroupBox *TForm1::*parent; // null for the window itself
    QRect geometry;             // left, top, width, height within the parent
    const char *caption;        // UTF-8; the text of an edit
    bool enabled;
    bool checked;
    int tabOrder; // within the parent; -1 for labels, which take no focus
    bool handCursor;
};

std::span<const ControlSpec> formLayout();

// Each control's name and centre in window coordinates, one control a line
// ("Button1 668 44"): where a script clicks to reach it.
QString layoutCentres();

// Client area of the window; it cannot be resized. The view fills its height.
inline constexpr int formClientWidth = 757;
inline constexpr int formClientHeight = TDXDraw::viewHeight;
