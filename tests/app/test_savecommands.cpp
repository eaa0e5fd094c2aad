// SPDX-License-Identifier: GPL-3.0-or-later
// The commands that write files for the user. The copy of ticked trips runs beside the window:
// the window goes on answering with the board and a Cancel showing, and a cancel (the button,
// or closing the window) stops the copy with no partial file left behind. A snapshot that cannot
// be saved keeps the old file and says so.
#include <QPushButton>
#include <filesystem>
#include <fstream>
#include <set>

#include "app/clipsavecommand.h"
#include "recordingcard.h"
#include "smallfilesystem.h"
#include "widgets/statusboardstatic.h"
#include "widgets/tarvikgrouplistctrl.h"
#include "windowtestutil.h"

using namespace windowtest;
namespace fs = std::filesystem;

namespace {

std::set<std::string> FilesBelow(const std::string& folder) {
  std::set<std::string> names;
  if (!fs::exists(folder)) return names;
  for (const auto& e : fs::recursive_directory_iterator(folder))
    if (e.is_regular_file()) names.insert(e.path().filename().string());
  return names;
}

QPushButton* CancelButton(CTarvikDlg& w) {
  for (QPushButton* b : w.findChildren<QPushButton*>())
    if (b->text() == QString::fromStdString(LoadLangString(108))) return b;
  return nullptr;
}

}  // namespace

TEST(CopyCommand, RunsBesideTheWindowAndStopsOnCancelOrClose) {
  QTemporaryDir dir;
  const std::string card = dir.path().toStdString() + "/card";
  const std::string media = card + "/DCIM/100MEDIA/";
  const int64_t start = 1781000000;
  tarvik::test::RecordingSpec big;
  big.mediaBytes = 96u << 20;  // large enough that the copy outlasts the calls below
  for (int i = 0; i < 3; ++i)
    tarvik::test::WriteRecording(media + "FILE000" + std::to_string(i + 1) + ".MP4", start + 60 * i,
                                 60000, big);

  enum class Stop { Button, Close };
  for (Stop stop : {Stop::Button, Stop::Close}) {
    SCOPED_TRACE(stop == Stop::Button ? "Cancel button" : "window closed");
    auto w = MakeWindow();
    w->OpenPath(QString::fromStdString(card));
    w->Session().Stop();
    ASSERT_EQ(w->GetLibrary().GetGroups().size(), 1u);
    const std::string target =
        dir.path().toStdString() + "/backup" + (stop == Stop::Button ? "1" : "2");
    fs::create_directories(target);
    static_cast<CTarvikGroupListCtrl*>(w->GetControl(IDC_GROUP_LIST))->SetCheck(0, true);
    w->copyFolder = target;
    CTarvikDlgTestAccess::WindowCommands(*w).SaveAs();
    // SaveAs came back while the copy goes on: the board and its Cancel are showing.
    ASSERT_TRUE(CTarvikDlgTestAccess::WindowCommands(*w).IsCopyRunning());
    EXPECT_TRUE(w->GetControl(IDC_STATUS_BOARD)->isVisible());
    QPushButton* cancel = CancelButton(*w);
    ASSERT_NE(cancel, nullptr);
    EXPECT_TRUE(cancel->isVisible());
    if (stop == Stop::Button) {
      QTest::mouseClick(cancel, Qt::LeftButton);
      ASSERT_TRUE(
          WaitFor([&] { return !CTarvikDlgTestAccess::WindowCommands(*w).IsCopyRunning(); }));
      EXPECT_FALSE(w->GetControl(IDC_STATUS_BOARD)->isVisible());
      EXPECT_FALSE(cancel->isVisible());
      EXPECT_TRUE(w->boxes.empty());  // a cancel is not reported as a failure
    } else {
      w->close();
      EXPECT_FALSE(CTarvikDlgTestAccess::WindowCommands(*w)
                       .IsCopyRunning());  // closing waited for the copy to stop
    }
    // Never a partial file; the file that was being copied is not there at all.
    const std::set<std::string> copied = FilesBelow(target);
    for (const std::string& name : copied)
      EXPECT_EQ(name.find(".part-"), std::string::npos) << name;
    EXPECT_LT(copied.size(), 3u);
    for (const std::string& name : copied)
      EXPECT_EQ(fs::file_size(target + "/DCIM/100MEDIA/" + name), fs::file_size(media + name));
  }
}

TEST(SnapshotCommand, AFailedSaveKeepsTheOldFileAndTellsTheUser) {
  auto w = MakeWindow();
  w->OpenPath(QString::fromStdString(DemoCard()));
  ASSERT_TRUE(WaitPlaying(*w));
  ASSERT_TRUE(WaitFor([&] { return Engine(*w).GetTime() > 1000; }));
  const std::string head = LoadLangString(300).substr(0, LoadLangString(300).find("%s"));
  enum class Where { FullDisk, WriteProtected };
  for (const Where where : {Where::FullDisk, Where::WriteProtected}) {
    SCOPED_TRACE(where == Where::FullDisk ? "full disk" : "write-protected");
    tarvik::test::SmallFileSystem small(256);
    if (!small.Available()) GTEST_SKIP() << "no file system of its own without the superuser";
    const std::string old = small / "old.jpg";
    std::ofstream(old) << "old";
    if (where == Where::FullDisk)
      small.Fill();
    else
      ASSERT_TRUE(small.MakeReadOnly());
    w->boxes.clear();
    w->snapshotPath = QString::fromStdString(old);
    CTarvikDlgTestAccess::WindowCommands(*w).Snapshot();
    ASSERT_EQ(w->boxes.size(), 1u);
    EXPECT_EQ(w->boxes[0].text.rfind(head + old, 0), 0u) << w->boxes[0].text;
    EXPECT_EQ(tarvik::test::ReadFileText(old), "old");
    EXPECT_TRUE(Engine(*w).IsPlaying()) << "playing resumes after the message";
  }
}

// The clip's message writes its numbers as the interface language does.
TEST(ClipCommand, MessageNumbersFollowTheInterfaceLanguage) {
  ClipResult result;
  result.ok = true;
  result.strVideoPath = "/clips/FILE0002_CLIP.MP4";
  result.llKeyFrameLeadMs = 500;
  result.llDurationMs = 10000;
  result.bAudio = true;
  const struct {
    int language;
    const char* lead;
    const char* length;
  } cases[] = {{0, "0.50", "10.00"}, {7, "0,50", "10,00"}, {8, "0,50", "10,00"},
               {1, "0.50", "10.00"}};
  for (const auto& c : cases) {
    CAppSetting::GetInstance().SaveLanguage(c.language);
    const QString text = CClipSaveCommand::ResultText(result);
    SCOPED_TRACE(text.toStdString());
    EXPECT_TRUE(text.contains(QString::fromStdString(LoadLangString(339)).replace("%s", c.lead)));
    EXPECT_TRUE(text.contains(QString::fromStdString(LoadLangString(340)).replace("%s", c.length)));
  }
  CAppSetting::GetInstance().SaveLanguage(0);
}
