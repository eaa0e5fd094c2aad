// SPDX-License-Identifier: GPL-3.0-or-later
// A snapshot of two channels shown side by side: both pictures in one file, as the host shows
// them, the other one at the front's height.
#pragma once

#include <functional>
#include <string>

// take(other, png) saves the front's (other false) or the other channel's picture as the PNG
// file png. The two go side by side, front on the left, into path (JPEG for a .jpg or .jpeg
// name, PNG otherwise); an existing file is replaced only by a complete picture. False with the
// reason in error.
bool SaveSideBySide(const std::string& path, std::string& error,
                    const std::function<bool(bool other, const std::string& png)>& take);
