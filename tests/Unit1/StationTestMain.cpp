#include "app/TApplication.h"
#include "tests/support/TestMain.h"

// The window's tests run under the station's own application object, so
// that an error raised in a handler reaches the real error box.
int main(int argc, char **argv) { return runAllTests<TApplication>(argc, argv); }
