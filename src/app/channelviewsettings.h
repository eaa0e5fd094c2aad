// SPDX-License-Identifier: GPL-3.0-or-later
// The channel view's arrangement, swap and corner kept in the settings file ([VIDEO] Channels,
// ChannelsSwapped, ChannelCorner): read now, written whenever the user changes them.
#pragma once

#include <string>

class CChannelView;

void KeepChannelViewInSettings(CChannelView& view, const std::string& iniPath);
