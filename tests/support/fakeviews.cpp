// SPDX-License-Identifier: GPL-3.0-or-later
#include "fakeviews.h"

#include "core/library/videomountmgr.h"

namespace tarvik::test {

void FakeViews::Attach(CVideoMountMgr& library) {
  library.Init(&groups, &files, &chart, &map, &main, &main.compass, &main.speed);
  library.SetProgressWnd(&scan);
}

}  // namespace tarvik::test
