// SPDX-License-Identifier: GPL-3.0-or-later
// The paths the commands are given: recordings, folders and cards to open the way the player
// opens them, and the folder a command writes its files into.
#pragma once

#include <string>

#include "core/library/videomountmgr.h"

// Opens a folder (scanned like a memory card) or a single recording into library. Empty when
// it worked; the reason otherwise.
std::string OpenLibraryPath(CVideoMountMgr& library, const std::string& path);

// Opens one recording as the player opens a single file: its folder as given, and its name.
// Empty when it worked; the reason otherwise.
std::string OpenLibraryFile(CVideoMountMgr& library, const std::string& path);

// Empty when folder is an existing folder the command may write into; the reason otherwise.
std::string OutputFolderProblem(const std::string& folder);
