// SPDX-License-Identifier: GPL-3.0-or-later
// Calendar helpers for recording start times: validation, local and UTC conversions.
#pragma once

#include <cstdint>
#include <string>

#include "core/recording/gpsinfo.h"

bool IsValidDateTime(int year, int month, int day, int hour, int minute, int second);

// Seconds since 1970 for a local wall-clock time; out-of-range days roll into the next month
// (31 February is 3 March), and daylight saving is decided by the system's zone rules.
int64_t LocalTimeToTime(int year, int month, int day, int hour, int minute, int second);

// Seconds since 1970 for the UTC date and time of a fix of the MP4 GPS track
// (year byYear + 1900, or + 1970 when that is 1970 or less; month byMonth + 1).
int64_t UtcRecordToLocalTime(const GpsInfo& record);

// strftime in local time; empty for a time the system cannot represent.
std::string FormatLocalTime(int64_t time, const char* format);
