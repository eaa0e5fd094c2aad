// What the events and clip commands share: opening a path the way the player opens it, the
// user's incident thresholds, and the incidents of everything opened, numbered as `events`
// prints them.
#pragma once

#include <string>
#include <vector>

#include "incidents/tripincidents.h"
#include "library/videomountmgr.h"

// Opens a folder (scanned like a memory card) or a single recording into library. Empty when
// it worked; the reason otherwise.
std::string OpenLibraryPath(CVideoMountMgr& library, const std::string& path);

// The thresholds of the user's settings file ($XDG_CONFIG_HOME/TarvikPlayer/Tarvik.ini, or
// ~/.config/...), the player's file; the defaults when it is missing. Never written.
IncidentThresholds UserIncidentThresholds();

// The recording's path below the opened root, as the lists show it (sub-folder and name).
std::string RecordingDisplayName(const CVideoMountMgr& library, int index);

// Seconds with one decimal as "M:SS.s" (or "H:MM:SS.s").
std::string FormatPosition(int64_t ms);
