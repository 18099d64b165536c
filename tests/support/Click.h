#pragma once

class QAbstractButton;

// A left click in the middle of the button, press and release, as the
// operator's mouse gives it: a disabled button, or one under a disabled
// group box, takes none.
void click(QAbstractButton *button);
