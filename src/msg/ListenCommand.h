#pragma once

struct MsgRequest;

// Serves like a station's message server and prints every message received
// as one line, until SIGINT or SIGTERM: then 0. 1 when the port cannot be
// had; 3 as soon as standard output fails.
int runListen(const MsgRequest &request);
