/*
 * Clicks a button through QTest's simulated left mouse press and release.
 */
#include "tests/support/Click.h"

#include <QAbstractButton>
#include <QTest>

void click(QAbstractButton *button) { QTest::mouseClick(button, Qt::LeftButton); }
