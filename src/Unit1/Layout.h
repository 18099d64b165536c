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

// What a screen reader says of a control and what its tooltip says, keyed by
// the layout's members: a name where the caption says nothing ("^"), or where
// Qt would take the group box's title (the memo); a label names the edit it
// is attached to instead.
struct ControlSpeech {
    ControlMember member;
    const char *accessibleName;   // UTF-8; null: the caption, or the attached label's text
    const char *toolTip;          // UTF-8; null: none
    int order;                    // the code the control writes, which its tooltip names; -1: none
    QLineEdit *TForm1::*labelFor; // a label's edit; null otherwise
};

std::span<const ControlSpeech> formSpeech();

// The tooltip of a row, with the code it writes: "Avancer (ordre 5)".
QString toolTipOf(const ControlSpeech &speech);

// Each control's name and centre in window coordinates, one control a line
// ("Button1 668 44"): where a script clicks to reach it.
QString layoutCentres();

// Client area of the window; it cannot be resized. The view fills its height.
inline constexpr int formClientWidth = 757;
inline constexpr int formClientHeight = TDXDraw::viewHeight;
