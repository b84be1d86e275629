// The system boundary: how a failing system call is reported.
#pragma once

#include "platform/system/system_call.h"
