#pragma once
// Which of the tree's twelve images an item shows, from the states in the model.

#include "net/queue_model.h"

#include <cstdint>

inline constexpr uint8_t kRootImage = 11;

// Complete 5; active: 2 when a server failed, else 1 when one works, else 3; any other 0.
uint8_t JobImage(const QueueModel& model, int job);
// By the job's state and the server's assignment state within it.
uint8_t ServerImage(uint16_t jobState, int32_t state);
