#pragma once
// Which of the twelve tree images (icons.h) stands for a job's or a server's state. Plain rules
// over the state codes, so every view that shows a job's picture (the tree, the jobs table)
// picks the same one.

#include <cstdint>

// Complete 5; active: 2 when one of its servers failed, else 1 when one works, else 3; any
// other state 0. `anyFailed` and `anyWorking` count only servers the server table knows.
uint8_t JobStateImage(uint16_t jobState, bool anyFailed, bool anyWorking);
// By the job's state and the server's assignment state within it.
uint8_t ServerImage(uint16_t jobState, int32_t state);
