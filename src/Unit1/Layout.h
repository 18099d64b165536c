#pragma once

#include <QRect>

#include <span>

// The main window's controls as the layout draws them: one row a control,
// read by the window when it builds itself and by its tests.
enum class ControlKind { Surface, GroupBox, PushButton, RadioButton, Memo, Label, Edit };

struct ControlSpec {
    const char *name;
    ControlKind kind;
    const char *parent;  // "" for the window itself
    QRect geometry;      // left, top, width, height within the parent
    const char *caption; // UTF-8; the text of an edit
    bool enabled;
    bool checked;
    int tabOrder; // within the parent; -1 for labels, which take no focus
    bool handCursor;
};

std::span<const ControlSpec> formLayout();

// Client area of the window; it cannot be resized.
inline constexpr int formClientWidth = 757;
inline constexpr int formClientHeight = 412;
