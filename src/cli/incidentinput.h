// SPDX-License-Identifier: GPL-3.0-or-later
// What the events and clip commands share: the user's incident thresholds, and how a recording
// and a position in it are named, as `events` prints them.
#pragma once

#include <string>
#include <vector>

#include "core/library/tripincidents.h"
#include "core/library/videomountmgr.h"

// The thresholds of the user's settings file ($XDG_CONFIG_HOME/TarvikPlayer/Tarvik.ini, or
// ~/.config/...), the player's file; the defaults when it is missing. Never written. Each value
// of it that was not used as written is described in problems, one line each.
IncidentThresholds UserIncidentThresholds(std::vector<std::string>* problems = nullptr);

// The recording's path below the opened root, as the lists show it (sub-folder and name).
std::string RecordingDisplayName(const CVideoMountMgr& library, int index);

// Seconds with one decimal as "M:SS.s" (or "H:MM:SS.s").
std::string FormatPosition(int64_t ms);
