// Time and waiting.
//
// This folder owns the clock (real, or virtual in tests), the one idle wait every polling
// loop goes through, the single deadline the timed waits arm and poll, and the stop request
// that ends them.
#pragma once

#include "platform/time/clock.h"
#include "platform/time/deadline.h"
#include "platform/time/idle.h"
