#pragma once

#include "app/PortService.h"

#include <chrono>
#include <memory>

class PortBackend;
class StationJournal;
class TForm1;

// The station's port kept in service (PortService) for this window: a loss
// and a return show in its title and in the journal, if any; a port back
// is given the panel's state orders, and the heartbeat the order latched,
// each through SendToBase, so that the latch, the guard and the journal
// follow them as they follow every order. The stop guard, if any, is told
// of a loss, so that it lets the lost device go as well.
std::unique_ptr<PortService> servePort(PortBackend &port, std::chrono::milliseconds repeat, TForm1 &form,
                                       StationJournal *journal);
