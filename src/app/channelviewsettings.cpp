// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/channelviewsettings.h"

#include "core/settings/inifile.h"
#include "widgets/channelview.h"

namespace {

constexpr const char* kSection = "VIDEO";
constexpr const char* kArrangementKey = "Channels";
constexpr const char* kSwappedKey = "ChannelsSwapped";
constexpr const char* kCornerKey = "ChannelCorner";

}  // namespace

void KeepChannelViewInSettings(CChannelView& view, const std::string& iniPath) {
  const CIniFile ini(iniPath);
  // A value out of range (a file edited by hand) keeps the default.
  const int arrangement = ini.ReadInt(kSection, kArrangementKey, -1);
  if (arrangement >= 0 && arrangement < kChannelArrangementCount)
    view.SetArrangement(static_cast<ChannelArrangement>(arrangement));
  view.SetSwapped(ini.ReadInt(kSection, kSwappedKey, 0) == 1);
  const int corner = ini.ReadInt(kSection, kCornerKey, -1);
  if (corner >= 0 && corner <= static_cast<int>(ChannelCorner::BottomRight))
    view.SetCorner(static_cast<ChannelCorner>(corner));
  view.onChanged = [&view, iniPath] {
    CIniFile file(iniPath);
    file.WriteInt(kSection, kArrangementKey, static_cast<int>(view.Arrangement()));
    file.WriteInt(kSection, kSwappedKey, view.IsSwapped() ? 1 : 0);
    file.WriteInt(kSection, kCornerKey, static_cast<int>(view.Corner()));
  };
}
