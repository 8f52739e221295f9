#pragma once
// Which of the tree's twelve images an item shows, from the states in the model. The rules
// themselves live with the images (res/state_images.h), shared with the jobs table.

#include "net/queue_model.h"
#include "res/state_images.h"

#include <cstdint>

inline constexpr uint8_t kRootImage = 11;

// Complete 5; active: 2 when a server failed, else 1 when one works, else 3; any other 0.
uint8_t JobImage(const QueueModel& model, int job);
