/*
 * Entry point that runs every test under a QApplication, so widget tests work.
 */
#include "tests/support/TestMain.h"

#include <QApplication>

int main(int argc, char **argv) { return runAllTests<QApplication>(argc, argv); }
