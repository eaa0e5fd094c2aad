// SPDX-License-Identifier: GPL-3.0-or-later
#include "fakeviews.h"

#include "core/library/positionfollowers.h"
#include "core/library/videomountmgr.h"

namespace tarvik::test {

FakeViews::FakeViews() {
  followers.push_back(std::make_unique<CChartFollower>(chart));
  followers.push_back(std::make_unique<CCompassFollower>(main.compass));
  followers.push_back(std::make_unique<CSpeedFollower>(main.speed));
  followers.push_back(std::make_unique<CMapFollower>(map));
}

FakeViews::~FakeViews() = default;

void FakeViews::AttachLists(CVideoMountMgr& library) {
  library.Init(&groups, &files, &main);
  library.SetProgressWnd(&scan);
}

void FakeViews::Attach(CVideoMountMgr& library) {
  AttachLists(library);
  sync = std::make_unique<CPositionSync>(library);
  for (IPositionObserver* follower : Followers()) sync->AddObserver(follower);
}

std::vector<IPositionObserver*> FakeViews::Followers() const {
  std::vector<IPositionObserver*> all;
  for (const auto& follower : followers) all.push_back(follower.get());
  return all;
}

}  // namespace tarvik::test
