// SPDX-License-Identifier: GPL-3.0-or-later
// The image sets of the main window's two-picture buttons (CGdipButton::SetImageSet); the
// pictures themselves are named in imageids.h.
#pragma once

#include "imageids.h"

namespace windowimage {

inline constexpr int kNormalSet = 0;
inline constexpr int kAlternateSet = 1;

}  // namespace windowimage
