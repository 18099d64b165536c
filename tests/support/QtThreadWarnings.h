#pragma once

// Makes Qt's warnings about an object used from a thread it does not belong
// to (a timer started or stopped, a child created, a socket notifier
// switched from another thread) fail the test that caused them. Qt only
// warns and goes on, but each is a race it happened to catch: the same code
// may corrupt the object unseen the next time. Other messages go on to Qt's
// own handler.
void failOnQtThreadWarnings();
