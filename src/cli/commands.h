// SPDX-License-Identifier: GPL-3.0-or-later
// The sub-commands of tarvik-cli. Each takes the arguments after its name and returns the
// process exit status: 0 all done, 1 some inputs failed, 2 nothing could be done.
#pragma once

#include <string>
#include <vector>

using Args = std::vector<std::string>;

int RunInfo(const Args& args);
int RunTrack(const Args& args);
int RunScan(const Args& args);
int RunKml(const Args& args);
int RunExport(const Args& args);
int RunEvents(const Args& args);
int RunClip(const Args& args);
