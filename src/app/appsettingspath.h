// SPDX-License-Identifier: GPL-3.0-or-later
// Where the settings file lives: $XDG_CONFIG_HOME/TarvikPlayer/Tarvik.ini, readable only by its
// owner (it holds a proxy user). A "Tarvik.ini" in the working directory, where older versions
// kept it, is copied there once when the user's file does not exist yet.
#pragma once

#include <string>

// The user's settings file path; configHome is $XDG_CONFIG_HOME (or ~/.config).
std::string UserSettingsPath(const std::string& configHome);

// Creates the user's file (mode 0600) from legacyPath's content when it does not exist yet; an
// empty file when there is nothing to carry over. False when it cannot be created.
bool PrepareUserSettingsFile(const std::string& path, const std::string& legacyPath);

// Points the process-wide settings at the user's file, before anything reads a setting. When
// the file cannot be made the working directory's file is used, as before.
void UseUserSettingsFile();

// A write to the settings file has been tried; ok its result. The first one the file refuses
// is worth a trace line; the rest would repeat it.
void TraceSettingsWrite(bool ok);
