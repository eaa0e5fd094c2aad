// SPDX-License-Identifier: GPL-3.0-or-later
// The window's track export commands: the save dialog with the default name, the board's
// progress for long trips only, and a result box that tells the truth about the file.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QTimer>
#include <filesystem>
#include <functional>

#include "app/appstrings.h"
#include "app/trackexportcommands.h"
#include "core/recording/timeutil.h"
#include "fakeviews.h"
#include "guitestmain.h"
#include "recordingcard.h"
#include "recordingwriter.h"
#include "runprocess.h"
#include "tracecapture.h"

using namespace tarvik::test;
namespace fs = std::filesystem;

namespace {

// The dialogs are Qt's own, so the test does not depend on a desktop's file chooser (their first
// folder is made below the throw-away home's Documents).
const tarvik::test::GuiTestProgram kProgram({.beforeApplication = [] {
  QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
}});

class TrackExportCommandsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Trip 0: twelve recordings back to back; trip 1: one recording an hour later.
    for (int i = 0; i < 12; ++i) {
      char name[32];
      std::snprintf(name, sizeof name, "DCIM/FILE%04d.MP4", i + 1);
      WriteRecording(card / name, t0 + 60 * i);
    }
    WriteRecording(card / "DCIM/FILE0100.MOV", t0 + 3600);
    library.Init(nullptr, nullptr, &main);
    ASSERT_EQ(library.Open(card.path(), ""), 1);
    ASSERT_EQ(library.GetGroups().size(), 2u);
  }

  // Runs action while a modal save dialog comes up; handle gets the dialog.
  bool WithSaveDialog(const std::function<bool()>& action,
                      const std::function<void(QFileDialog&)>& handle) {
    bool seen = false;
    QTimer poll;
    poll.setInterval(20);
    QObject::connect(&poll, &QTimer::timeout, [&] {
      auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
      if (!dialog || seen) return;
      seen = true;
      handle(*dialog);
    });
    poll.start();
    const bool result = action();
    EXPECT_TRUE(seen) << "no save dialog came up";
    return result;
  }

  ScopedTimeZone zone{"UTC0"};
  TempDir card;
  TempDir out;
  FakeMainWnd main;
  CVideoMountMgr library;
  CTrackExportCommands commands{nullptr, library, &main};
  const int64_t t0 = LocalTimeToTime(2014, 2, 1, 4, 0, 0);
};

TEST_F(TrackExportCommandsTest, LongTripShowsProgressAndTheResult) {
  const QString path = QString::fromStdString(out / "trip.gpx");
  EXPECT_TRUE(commands.ExportTrip(0, TrackFormat::Gpx, path));
  EXPECT_TRUE(fs::exists(out / "trip.gpx"));
  EXPECT_EQ(main.progress,
            (std::vector<int>{0, 8, 16, 25, 33, 41, 50, 58, 66, 75, 83, 91, 100, -1}));
  ASSERT_EQ(main.messages.size(), 1u);
  EXPECT_EQ(main.messages[0].text, SubstitutePath(LangStd(225), out / "trip.gpx"));
  EXPECT_EQ(main.messages[0].caption, LangStd(224));
  EXPECT_EQ(main.messages[0].icon, MsgBoxIcon::None);

  // A short trip goes without the board.
  main.progress.clear();
  EXPECT_TRUE(commands.ExportTrip(1, TrackFormat::Csv, QString::fromStdString(out / "b.csv")));
  EXPECT_TRUE(main.progress.empty());
}

TEST_F(TrackExportCommandsTest, FailureIsReportedAndLeavesNothing) {
  const std::string target = out / "gone/trip.gpx";
  EXPECT_FALSE(commands.ExportTrip(0, TrackFormat::Gpx, QString::fromStdString(target)));
  ASSERT_EQ(main.messages.size(), 1u);
  EXPECT_EQ(main.messages[0].text, SubstitutePath(LangStd(226), target));
  EXPECT_EQ(main.messages[0].icon, MsgBoxIcon::Warning);
  EXPECT_EQ(main.progress.back(), -1);  // the board does not stay up
  EXPECT_TRUE(fs::is_empty(out.path()));
}

TEST_F(TrackExportCommandsTest, CurrentRecordingOrNoFiles) {
  library.SelectFile(12);
  EXPECT_TRUE(
      commands.ExportCurrentRecording(TrackFormat::Csv, QString::fromStdString(out / "one.csv")));
  EXPECT_EQ(SplitLines(ReadFileText(out / "one.csv"))[1].substr(0, 15), "FILE0100.MOV,0,");
  ASSERT_EQ(main.messages.size(), 1u);
  EXPECT_EQ(main.messages[0].caption, LangStd(223));

  CVideoMountMgr empty;
  empty.Init(nullptr, nullptr, &main);
  CTrackExportCommands none(nullptr, empty, &main);
  EXPECT_FALSE(none.ExportCurrentRecording(TrackFormat::Gpx));
  EXPECT_FALSE(none.ExportTrip(0, TrackFormat::Gpx));
  ASSERT_EQ(main.messages.size(), 3u);
  EXPECT_EQ(main.messages[1].text, LangStd(136));
  EXPECT_EQ(main.messages[2].text, LangStd(136));
}

TEST_F(TrackExportCommandsTest, SaveDialogOffersTheTripsDefaultName) {
  // Cancel: nothing written, nothing said.
  QString offered;
  QString filter;
  EXPECT_FALSE(WithSaveDialog([&] { return commands.ExportTrip(0, TrackFormat::Gpx); },
                              [&](QFileDialog& dialog) {
                                offered = dialog.findChild<QLineEdit*>()->text();
                                filter = dialog.selectedNameFilter();
                                dialog.reject();
                              }));
  EXPECT_EQ(offered, "FILE0001_2014_02_01_04-00-00_TRIP.GPX");
  EXPECT_TRUE(filter.endsWith("(*.gpx *.GPX)")) << filter.toStdString();
  EXPECT_TRUE(main.messages.empty());

  // Accepting the offered name writes the file there: below the documents folder at first.
  EXPECT_TRUE(WithSaveDialog([&] { return commands.ExportTrip(0, TrackFormat::Csv); },
                             [&](QFileDialog& dialog) {
                               static_cast<QDialog&>(dialog).accept();  // the file dialog's own
                             }));
  const std::string written = qEnvironmentVariable("HOME").toStdString() +
                              "/Documents/Tarvik/KML/FILE0001_2014_02_01_04-00-00_TRIP.CSV";
  EXPECT_TRUE(fs::exists(written));
  ASSERT_EQ(main.messages.size(), 1u);
  EXPECT_EQ(main.messages[0].text, SubstitutePath(LangStd(225), written));
}

TEST(TrackExportCommands, ChosenNamesGetTheExtension) {
  struct Case {
    const char* chosen;
    TrackFormat format;
    const char* path;
  };
  const Case cases[] = {
      {"/x/trip", TrackFormat::Gpx, "/x/trip.gpx"},
      {"/x/trip.GPX", TrackFormat::Gpx, "/x/trip.GPX"},
      {"/x/trip.gpx", TrackFormat::Gpx, "/x/trip.gpx"},
      {"/x/trip.gpx", TrackFormat::Csv, "/x/trip.gpx.csv"},
      {"/x/my.trip", TrackFormat::Csv, "/x/my.trip.csv"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(CTrackExportCommands::WithExtension(c.chosen, c.format), c.path) << c.chosen;
}

}  // namespace
