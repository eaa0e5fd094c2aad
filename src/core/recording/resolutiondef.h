// SPDX-License-Identifier: GPL-3.0-or-later
// Short names for the picture sizes cameras record in (FHD, HD, VGA, ...).
#pragma once

#include <string>

// The name of a known size, "WxH" for another non-zero size, empty otherwise; cut to
// maxLength characters when maxLength > 0.
std::string GetResolutionName(int width, int height, int maxLength);
