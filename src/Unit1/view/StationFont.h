#pragma once

#include <QFont>

// The sans-serif face compiled into the program, at the 11-pixel character
// height the layout was drawn for. Loads it on first use; needs a QGuiApplication.
QFont stationFont();
