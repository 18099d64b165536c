#pragma once

struct MsgRequest;

// Sends each text as a station's chat line would and prints each reply.
// 0 when all went out; 1, with the error on standard error, at the first
// failure; 3 when all went out but standard output failed.
int runSend(const MsgRequest &request);
