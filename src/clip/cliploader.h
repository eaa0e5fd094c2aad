// SPDX-License-Identifier: GPL-3.0-or-later
// The clip remuxer, loaded from its module (tarvik-clip.so) on first use. The module links
// FFmpeg's libraries; a program that never writes a clip never loads them.
#pragma once

#include <memory>
#include <string>

#include "core/clips/clipremuxer.h"

// A new remuxer, or null with the reason in error (no module, or one of another version).
// The module is looked for beside the program, then where it is installed; once loaded it
// stays for the life of the process. Safe to call from any thread.
std::unique_ptr<IClipRemuxer> LoadClipRemuxer(std::string& error);
