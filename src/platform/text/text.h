// Text helpers shared by every layer.
//
// This folder owns the one bounded copy into fixed-width fields and the one test for a
// word character.
#pragma once

#include "platform/text/bounded_copy.h"
