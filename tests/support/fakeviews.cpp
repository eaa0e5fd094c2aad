#include "fakeviews.h"

#include "library/videomountmgr.h"

namespace tarvik::test {

void FakeViews::Attach(CVideoMountMgr& library) {
  library.Init(&groups, &files, &chart, &map, &main);
  library.SetProgressWnd(&scan);
}

}  // namespace tarvik::test
