// SPDX-License-Identifier: GPL-3.0-or-later
// The software GL's shader cache against a full disk. The GL library keeps its shader cache
// below the user's cache folder and writes it through a mapped file: on a disk with no room
// left, the first shader it stores kills the process with SIGBUS. Called first thing in main()
// (before the application and any GL exist): when the disk holding that folder is full, the
// cache is switched off for this run, and once the window is up the player says why.
#pragma once

#include <string>

// Returns the folder whose disk was found full; empty when there is room (or the cache is off
// already).
std::string GuardGraphicsCache();
