// SPDX-License-Identifier: GPL-3.0-or-later
// Clips of moments filmed by a front and a rear camera: one MP4 per channel over the same span
// (ffprobe gives both the same length), one GPX and CSV from the channel holding the telemetry,
// the channels asked for, and a channel that cannot be cut left out while the front is kept.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "camerarecording.h"
#include "clip/cliploader.h"
#include "core/clips/clipsaver.h"
#include "ffmpegclip.h"
#include "runprocess.h"
#include "tempdir.h"

using namespace tarvik::test;
namespace fs = std::filesystem;

namespace {

constexpr int kSeconds = 10;

double Duration(const std::string& path) {
  const ProcessResult r = RunProcess({"/usr/bin/ffprobe", "-v", "error", "-show_entries",
                                      "format=duration", "-of", "default=nw=1:nk=1", path});
  return r.status == 0 && !r.out.empty() ? std::stod(r.out) : -1;
}

// Two moments back to back (one trip), each a front camera recording with telemetry and a rear
// video of another size without any; then, in a later trip, a moment whose telemetry is in the
// rear file only.
class ChannelClips : public ::testing::Test {
 protected:
  void SetUp() override {
    ClipSpec front;
    front.seconds = kSeconds;
    front.audio = true;
    ClipSpec rear;
    rear.width = 160;
    rear.height = 120;
    rear.seconds = kSeconds;
    rear.source = "testsrc";
    const std::string frontClip = MakeClip(front), rearClip = MakeClip(rear);
    ASSERT_FALSE(frontClip.empty() || rearClip.empty()) << "ffmpeg could not make the clips";
    const FixTime starts[] = {{2025, 4, 5, 10, 0, 0}, {2025, 4, 5, 10, 0, 10}};
    const char* stems[] = {"2025_0405_100000_0001", "2025_0405_100010_0002"};
    fs::create_directories(m_card / "Movie");
    fs::create_directories(m_card / "out");
    for (int k = 0; k < 2; ++k) {
      CameraTelemetry t;
      t.fixes = StraightDrive(kSeconds, 1, 40, starts[k]);
      for (int i = 0; i < kSeconds * 10; ++i) t.samples.push_back({0, 1, 16});
      WriteCameraRecording(m_card / ("Movie/" + std::string(stems[k]) + "F.MP4"), frontClip, t);
      fs::copy_file(rearClip, m_card / ("Movie/" + std::string(stems[k]) + "R.MP4"));
    }
    CameraTelemetry t;
    t.fixes = StraightDrive(kSeconds, 1, 30, {2025, 4, 5, 11, 0, 0});
    fs::copy_file(rearClip, m_card / "Movie/2025_0405_110000_0003F.MP4");
    WriteCameraRecording(m_card / "Movie/2025_0405_110000_0003R.MP4", frontClip, t);

    std::string error;
    m_remuxer = LoadClipRemuxer(error);
    ASSERT_TRUE(m_remuxer) << error;
    m_library.Init(nullptr, nullptr, nullptr);
    ASSERT_EQ(m_library.Open(m_card.path(), ""), 1);
    ASSERT_EQ(m_library.GetFileCount(), 3);
    for (int i = 0; i < 3; ++i) ASSERT_EQ(m_library.GetChannelPaths(i).size(), 1u);
  }

  std::vector<std::string> OutFiles() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(m_card / "out"))
      names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }

  TempDir m_card;
  CVideoMountMgr m_library;
  std::unique_ptr<IClipRemuxer> m_remuxer;
};

TEST_F(ChannelClips, EveryChannelOverTheSameSpan) {
  struct Row {
    const char* name;
    ClipRequest request;
    std::vector<std::string> files;
    std::vector<std::string> channels;
    int recordings;
  };
  const std::string base = "2025_0405_100000_0001F_2025_04_05_10-00-06_CLIP";
  const Row rows[] = {
      {"both channels, joined over the moments' boundary",
       {0, 9000, 3000, 4000, ClipChannels::All},
       {base + ".CSV", base + ".GPX", base + "_F.MP4", base + "_R.MP4"},
       {"front", "rear"},
       2},
      {"the rear alone",
       {0, 9000, 3000, 4000, ClipChannels::Rear},
       {base + ".CSV", base + ".GPX", base + "_R.MP4"},
       {"rear"},
       2},
      {"the front alone, inside one moment",
       {1, 5000, 2000, 2000, ClipChannels::Front},
       {"2025_0405_100010_0002F_2025_04_05_10-00-13_CLIP.CSV",
        "2025_0405_100010_0002F_2025_04_05_10-00-13_CLIP.GPX",
        "2025_0405_100010_0002F_2025_04_05_10-00-13_CLIP_F.MP4"},
       {"front"},
       1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    for (const auto& e : fs::directory_iterator(m_card / "out")) fs::remove(e.path());
    const ClipResult r = SaveClip(m_library, row.request, m_card / "out", *m_remuxer);
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(OutFiles(), row.files);
    EXPECT_EQ(r.nRecordings, row.recordings);
    EXPECT_TRUE(r.strNote.empty()) << r.strNote;
    ASSERT_EQ(r.channels.size(), row.channels.size());
    const double first = Duration(r.channels[0].strVideoPath);
    EXPECT_NEAR(first, row.request.llBeforeMs / 1000.0 + row.request.llAfterMs / 1000.0, 1.05);
    for (size_t c = 0; c < r.channels.size(); ++c) {
      EXPECT_EQ(r.channels[c].strChannel, row.channels[c]);
      EXPECT_NEAR(Duration(r.channels[c].strVideoPath), first, 0.05) << r.channels[c].strVideoPath;
      EXPECT_NEAR(r.channels[c].llDurationMs / 1000.0, first, 0.1);
    }
    EXPECT_EQ(r.strVideoPath, r.channels[0].strVideoPath);
    EXPECT_GT(r.nGpsPoints, 0u);
    EXPECT_GT(r.nGsensorSamples, 0u);
  }
}

// The moment's telemetry lies in its rear file: the track and the table come from there.
TEST_F(ChannelClips, TheTrackComesFromTheChannelThatHasIt) {
  const ClipResult r = SaveClip(m_library, {2, 5000, 2000, 2000}, m_card / "out", *m_remuxer);
  ASSERT_TRUE(r.ok) << r.error;
  ASSERT_EQ(r.channels.size(), 2u);
  EXPECT_GE(r.nGpsPoints, 4u);
  EXPECT_NE(ReadFileText(r.strGpxPath).find("<trkpt"), std::string::npos);
}

TEST_F(ChannelClips, AChannelTheMomentLacksOrThatCannotBeCut) {
  // Asked for a channel the moment does not have: nothing is written.
  ClipResult r = SaveClip(m_library, {0, 5000, 2000, 2000, ClipChannels::Interior}, m_card / "out",
                          *m_remuxer);
  EXPECT_FALSE(r.ok);
  EXPECT_NE(r.error.find("has no interior channel"), std::string::npos) << r.error;
  EXPECT_TRUE(OutFiles().empty());

  // A rear that turned unreadable after the scan: the front and the track are kept, the rear
  // is said to be left out, and no part of it stays behind.
  fs::resize_file(m_card / "Movie/2025_0405_100000_0001R.MP4", 100);
  r = SaveClip(m_library, {0, 5000, 2000, 2000}, m_card / "out", *m_remuxer);
  ASSERT_TRUE(r.ok) << r.error;
  ASSERT_EQ(r.channels.size(), 1u);
  EXPECT_NE(r.strNote.find("the rear channel is left out"), std::string::npos) << r.strNote;
  const std::string base = "2025_0405_100000_0001F_2025_04_05_10-00-03_CLIP";
  EXPECT_EQ(OutFiles(), (std::vector<std::string>{base + ".CSV", base + ".GPX", base + "_F.MP4"}));

  // Cancelled while the rear is written: nothing of either channel is left.
  for (const auto& e : fs::directory_iterator(m_card / "out")) fs::remove(e.path());
  fs::copy_file(m_card / "Movie/2025_0405_100010_0002R.MP4",
                m_card / "Movie/2025_0405_100000_0001R.MP4", fs::copy_options::overwrite_existing);
  r = SaveClip(m_library, {0, 5000, 2000, 2000}, m_card / "out", *m_remuxer,
               [](double done) { return done < 0.6; });
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.error, "cancelled");
  EXPECT_TRUE(OutFiles().empty());
}

}  // namespace
