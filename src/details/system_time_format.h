#pragma once
// FormatSystemTime: the date in the user's long date format, one space, the time in the
// user's time format, each half at most 127 characters.

#include "proto/records.h"

#include <string>

std::string FormatSystemTime(const SYSTEMTIME& t);
