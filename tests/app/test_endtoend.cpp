// SPDX-License-Identifier: GPL-3.0-or-later
// A driver's whole journey through the real program on a copy of the demo card, driven the way
// a screen reader and a mouse would (see endtoend.py): open, double-click the second trip,
// seek, snapshot, save KML, unlock a trip, copy a trip, close.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "democard.h"
#include "guitestmain.h"
#include "runprocess.h"
#include "xdisplay.h"

namespace fs = std::filesystem;
using tarvik::test::DemoCard;

namespace {

// Drives the real program as another process: no display of its own.
const tarvik::test::GuiTestProgram kProgram(
    {.application = tarvik::test::GuiTestSetup::Application::Core});

TEST(EndToEnd, OpenPlaySeekSnapshotKmlUnlockCopy) {
  const fs::path work = fs::temp_directory_path() / ("tarvik-e2e-" + std::to_string(::getpid()));
  fs::remove_all(work);
  fs::create_directories(work);
  const fs::path card = work / "card";
  fs::copy(DemoCard(), card, fs::copy_options::recursive);
  const std::string w = work.string();
  // An X server of its own: real mouse events must not land on the window of a test running
  // beside this one.
  const tarvik::test::XServer x;
  ASSERT_FALSE(x.Display().empty()) << x.Error();
  const auto r =
      tarvik::test::RunProcess({"/usr/bin/env", "HOME=" + w, "XDG_CONFIG_HOME=" + w + "/config",
                                "XDG_DATA_HOME=" + w + "/data", "XDG_CACHE_HOME=" + w + "/cache",
                                "DISPLAY=" + x.Display(), "/usr/bin/dbus-run-session", "--",
                                "/usr/bin/python3", TARVIK_SOURCE_DIR "/tests/app/endtoend.py",
                                TARVIK_BINARY_DIR "/src/app/tarvik", card.string(), w});
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_NE(r.out.find("PASS"), std::string::npos) << r.out;
  if (r.status == 0) fs::remove_all(work);
}

}  // namespace
