#pragma once

// Descriptors are what idle peers can take from the station: every served
// connection holds one. The soft limit is raised as far as the system allows,
// and the server serves no more connections at once than leaves a reserve
// for the window, Qt's own threads and the station's own sends.

// Raises this process's soft limit on open descriptors to its hard limit.
void raiseDescriptorLimit();

// How many connections the message server may serve at once, given the
// descriptors this process has open now and its soft limit.
int servedConnectionCap();
