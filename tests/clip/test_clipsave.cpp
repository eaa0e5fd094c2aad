// Clips from real recordings (ffmpeg-made picture and sound with the camera's telemetry):
// what ffprobe sees in the MP4 (both streams, start 0, the asked length within one key-frame
// interval), the GPX read back by gpsbabel, the G-sensor table, the join over a recording
// boundary, and failures that leave nothing behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "camerarecording.h"
#include "clip/cliploader.h"
#include "core/clips/clipsaver.h"
#include "core/recording/timeutil.h"
#include "recordingcard.h"
#include "runprocess.h"

using namespace tarvik::test;
namespace fs = std::filesystem;

namespace {

constexpr int kSeconds = 10;      // each recording
constexpr double kKeyFrameS = 1;  // the test clips have a key frame every second (-g fps)

// Two back-to-back recordings of one trip and, two minutes later, one of another trip. The
// second recording has 10 fixes a second, so its track points fall between whole seconds.
class ClipSave : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ClipSpec recipe;
    recipe.width = 320;
    recipe.height = 240;
    recipe.fps = 25;
    recipe.seconds = kSeconds;
    recipe.audio = true;
    s_clip = new std::string(MakeClip(recipe));
  }
  static void TearDownTestSuite() { delete s_clip; }

  void SetUp() override {
    ASSERT_FALSE(s_clip->empty()) << "ffmpeg could not make the test clip";
    const FixTime starts[] = {
        {2025, 4, 5, 10, 0, 0}, {2025, 4, 5, 10, 0, 10}, {2025, 4, 5, 10, 2, 30}};
    const char* names[] = {"FILE0001.MP4", "FILE0002.MP4", "FILE0003.MP4"};
    for (int k = 0; k < 3; ++k) {
      CameraTelemetry t;
      t.gpsRate = k == 1 ? 10 : 1;
      t.fixes = StraightDrive(kSeconds, t.gpsRate, 40 + k, starts[k]);
      for (int i = 0; i < kSeconds * 10; ++i)
        t.samples.push_back({static_cast<int8_t>(k), static_cast<int8_t>(i % 7), 16});
      WriteCameraRecording(m_card / names[k], *s_clip, t);
    }
    fs::create_directories(m_card / "out");
    std::string error;
    m_loaded = LoadClipRemuxer(error);
    ASSERT_TRUE(m_loaded) << error;
    m_library.Init(nullptr, nullptr, nullptr, nullptr, nullptr);
    ASSERT_EQ(m_library.Open(m_card.path(), ""), 1);
    ASSERT_EQ(m_library.GetFileCount(), 3);
    ASSERT_EQ(m_library.GetGroups().size(), 2u);
  }

  std::vector<std::string> OutFiles() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(m_card / "out"))
      names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }

  static std::string* s_clip;
  TempDir m_card;
  CVideoMountMgr m_library;
  std::unique_ptr<IClipRemuxer> m_loaded;
  IClipRemuxer& m_remuxer() { return *m_loaded; }
};
std::string* ClipSave::s_clip = nullptr;

struct Probe {
  double duration = -1;
  double start = -1;
  std::vector<std::string> streams;
};

Probe ProbeFile(const std::string& path) {
  const ProcessResult r = RunProcess({"/usr/bin/ffprobe", "-v", "error", "-show_entries",
                                      "format=duration,start_time:stream=codec_type", "-of",
                                      "default=noprint_wrappers=1", path});
  Probe p;
  for (const std::string& line : SplitLines(r.out)) {
    if (line.rfind("duration=", 0) == 0) p.duration = std::stod(line.substr(9));
    if (line.rfind("start_time=", 0) == 0) p.start = std::stod(line.substr(11));
    if (line.rfind("codec_type=", 0) == 0) p.streams.push_back(line.substr(11));
  }
  return p;
}

// The track points gpsbabel reads from a GPX: "hh:mm:ss[.sss]" times.
std::vector<std::string> GpxTimes(const std::string& path) {
  const ProcessResult r =
      RunProcess({"/usr/bin/gpsbabel", "-t", "-i", "gpx", "-f", path, "-o", "unicsv", "-F", "-"});
  EXPECT_EQ(r.status, 0) << r.err;
  std::vector<std::string> times;
  const auto lines = SplitLines(r.out);
  for (size_t i = 1; i < lines.size(); ++i)
    times.push_back(lines[i].substr(lines[i].rfind(',') + 1));
  return times;
}

TEST_F(ClipSave, CutsJoinsAndWritesTheTrackAndTheSamples) {
  struct Row {
    const char* name;
    ClipRequest request;
    double askedSeconds;  // the span asked for, within the trip
    int recordings;
    const char* firstTime;  // first GPX point
  };
  const Row rows[] = {
      // 3.5 s .. 7.5 s of the first recording: the clip starts at the key frame at 3 s.
      {"inside one recording", {0, 5500, 2000, 2000}, 4.0, 1, "10:00:03"},
      // 6 s .. 10 s of the first and 0 s .. 3 s of the second.
      {"over the boundary", {0, 9000, 3000, 4000}, 7.0, 2, "10:00:06"},
      // Anchored in the second recording, reaching back into the first.
      {"back over the boundary", {1, 1000, 5000, 2500}, 7.5, 2, "10:00:06"},
      // The trip starts 1 s before the position: cut short at 0.
      {"at the trip's start", {0, 1000, 10000, 2000}, 3.0, 1, "10:00:00"},
      // The trip ends 2 s after it: never into the next trip.
      {"at the trip's end", {1, 8000, 2000, 10000}, 4.0, 1, "10:00:16"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    for (const auto& e : fs::directory_iterator(m_card / "out")) fs::remove(e.path());
    std::vector<double> seen;
    const ClipResult r =
        SaveClip(m_library, row.request, m_card / "out", m_remuxer(), [&](double d) {
          seen.push_back(d);
          return true;
        });
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.nRecordings, row.recordings);
    EXPECT_TRUE(r.bAudio);
    EXPECT_GE(r.llKeyFrameLeadMs, 0);
    EXPECT_LT(r.llKeyFrameLeadMs, kKeyFrameS * 1000);
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
    ASSERT_FALSE(seen.empty());
    EXPECT_DOUBLE_EQ(seen.back(), 1.0);

    // Exactly the three files, named after the recording and time.
    const auto files = OutFiles();
    ASSERT_EQ(files.size(), 3u);
    EXPECT_EQ(fs::path(r.strVideoPath).filename().string().substr(0, 9),
              row.request.iRecording == 1 && row.recordings == 1 ? "FILE0002_" : "FILE0001_");
    EXPECT_NE(r.strVideoPath.find("_2025_04_05_10-00-"), std::string::npos) << r.strVideoPath;

    const Probe p = ProbeFile(r.strVideoPath);
    EXPECT_EQ(p.streams, (std::vector<std::string>{"video", "audio"}));
    EXPECT_NEAR(p.start, 0.0, 0.001);
    EXPECT_NEAR(p.duration, row.askedSeconds, kKeyFrameS + 0.05);
    EXPECT_NEAR(p.duration, r.llDurationMs / 1000.0, 0.1);
    EXPECT_NEAR(r.llDurationMs / 1000.0, row.askedSeconds + r.llKeyFrameLeadMs / 1000.0, 0.1);

    // The track as gpsbabel reads it: starting where the video starts, the 10-per-second
    // fixes of the second recording with sub-second times.
    const auto times = GpxTimes(r.strGpxPath);
    ASSERT_FALSE(times.empty());
    EXPECT_EQ(times.front().substr(0, 8), row.firstTime) << times.front();
    EXPECT_EQ(r.nGpsPoints, times.size());
    const bool inSecond = std::any_of(times.begin(), times.end(), [](const std::string& t) {
      return t.find('.') != std::string::npos && t.substr(t.find('.')) != ".000";
    });
    EXPECT_EQ(inSecond, row.recordings == 2 || row.request.iRecording == 1);

    // Ten G-sensor samples a second of clip, each row with its clip time.
    const auto csv = SplitLines(ReadFileText(r.strCsvPath));
    ASSERT_GT(csv.size(), 1u);
    EXPECT_EQ(csv[0], "clip_s,utc,recording,recording_ms,x_g,y_g,z_g\r");
    EXPECT_EQ(csv.size() - 1, r.nGsensorSamples);
    EXPECT_NEAR(double(r.nGsensorSamples), r.llDurationMs / 100.0, 2);
    EXPECT_EQ(csv[1].substr(0, 6), "0.000,");
  }
}

// Recordings coded differently (a camera setting changed between them) cannot share one file:
// the clip keeps the recording holding the asked position, whichever side the other one is on.
TEST_F(ClipSave, ARecordingThatCannotBeJoinedLeavesTheAskedPositionInTheClip) {
  struct NoJoin : IClipRemuxer {
    explicit NoJoin(IClipRemuxer& real) : real(real) {}
    RemuxResult Remux(const std::vector<RemuxPiece>& pieces, const std::string& target,
                      const RemuxProgress& progress) override {
      return real.Remux(pieces, target, progress);
    }
    bool CanJoin(const std::string&, const std::string&) override { return false; }
    IClipRemuxer& real;
  } remuxer(m_remuxer());
  struct Row {
    const char* name;
    ClipRequest request;
    int firstPiece;
    const char* file;  // the clip's name starts with it
    const char* note;
  };
  const Row rows[] = {
      {"position in the later one",
       {1, 1000, 5000, 2500},
       1,
       "FILE0002_",
       "the clip starts where FILE0002.MP4 begins"},
      {"position in the earlier one",
       {0, 9000, 3000, 4000},
       0,
       "FILE0001_",
       "the clip ends where FILE0002.MP4 begins"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    for (const auto& e : fs::directory_iterator(m_card / "out")) fs::remove(e.path());
    const ClipResult r = SaveClip(m_library, row.request, m_card / "out", remuxer);
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.nRecordings, 1);
    EXPECT_EQ(r.iFirstPiece, row.firstPiece);
    EXPECT_EQ(fs::path(r.strVideoPath).filename().string().substr(0, 9), row.file);
    EXPECT_NE(r.strNote.find(row.note), std::string::npos) << r.strNote;
    // The asked position is in the clip's track: the GPX covers the recording that holds it.
    const auto times = GpxTimes(r.strGpxPath);
    ASSERT_FALSE(times.empty());
    EXPECT_EQ(times.front().substr(0, 8), row.firstPiece == 1 ? "10:00:10" : "10:00:06");
  }
  // The real test: alike recordings join, a different picture size does not.
  ClipSpec small;
  small.width = 160;
  small.height = 120;
  small.fps = 25;
  small.seconds = 2;
  small.audio = true;
  const std::string other = MakeClip(small);
  ASSERT_FALSE(other.empty());
  const std::string first = m_library.GetFilePath(0), second = m_library.GetFilePath(1);
  EXPECT_TRUE(m_remuxer().CanJoin(first, second));
  EXPECT_FALSE(m_remuxer().CanJoin(first, other));
  EXPECT_FALSE(m_remuxer().CanJoin(first, m_card / "missing.MP4"));
}

// The window plans on its own thread and writes on a worker: the plan carries all it needs,
// even when the library has moved on to another card meanwhile.
TEST_F(ClipSave, APlanIsWrittenAwayFromTheLibrary) {
  const ClipPlan plan = PlanClip(m_library, {0, 9000, 2000, 2000});
  ASSERT_TRUE(plan.ok) << plan.error;
  ASSERT_EQ(plan.pieces.size(), 2u);
  m_library.Clear();
  ClipResult r;
  std::thread worker([&] { r = WriteClip(plan, m_card / "out", m_remuxer()); });
  worker.join();
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_EQ(r.nRecordings, 2);
  EXPECT_GT(r.nGpsPoints, 0u);
  EXPECT_EQ(OutFiles().size(), 3u);
}

TEST_F(ClipSave, FailuresLeaveNoFileBehind) {
  // Cancelled half-way.
  ClipResult r = SaveClip(m_library, {0, 9000, 5000, 5000}, m_card / "out", m_remuxer(),
                          [](double d) { return d < 0.3; });
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.error, "cancelled");
  EXPECT_TRUE(OutFiles().empty());

  // A recording whose movie data is not video at all.
  WriteRecording(m_card / "other/FILE0009.MP4", LocalTimeToTime(2025, 4, 6, 9, 0, 0), 10000);
  CVideoMountMgr other;
  other.Init(nullptr, nullptr, nullptr, nullptr, nullptr);
  ASSERT_EQ(other.Open(m_card / "other", ""), 1);
  r = SaveClip(other, {0, 5000, 2000, 2000}, m_card / "out", m_remuxer());
  EXPECT_FALSE(r.ok);
  EXPECT_NE(r.error.find("FILE0009.MP4"), std::string::npos) << r.error;
  EXPECT_TRUE(OutFiles().empty());

  // A folder that does not exist, and a recording that does not.
  r = SaveClip(m_library, {0, 5000, 2000, 2000}, m_card / "missing", m_remuxer());
  EXPECT_FALSE(r.ok);
  EXPECT_FALSE(r.error.empty());
  r = SaveClip(m_library, {7, 5000, 2000, 2000}, m_card / "out", m_remuxer());
  EXPECT_FALSE(r.ok);
  EXPECT_TRUE(OutFiles().empty());
}

// AVI keeps no presentation times, only the decoding order: a span of an AVI recording is cut
// at its key frame and keeps picture and sound like any other.
TEST(ClipRemux, AviRecording) {
  ClipSpec recipe;
  recipe.container = "avi";
  recipe.seconds = kSeconds;
  recipe.audio = true;
  const std::string avi = MakeClip(recipe);
  ASSERT_FALSE(avi.empty()) << "ffmpeg could not make the test clip";
  TempDir out;
  const std::string target = out / "CLIP.MP4";
  std::string error;
  const std::unique_ptr<IClipRemuxer> remuxer = LoadClipRemuxer(error);
  ASSERT_TRUE(remuxer) << error;
  const RemuxResult r = remuxer->Remux({{avi, 4500, 8500}}, target, {});
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_GT(r.llStartMs, 4500 - kKeyFrameS * 1000 - 1);
  EXPECT_LE(r.llStartMs, 4500);
  EXPECT_TRUE(r.bAudio);
  const Probe p = ProbeFile(target);
  EXPECT_NEAR(p.duration, 4.0, kKeyFrameS + 0.1);
  EXPECT_NEAR(p.start, 0.0, 0.05);
  EXPECT_EQ(p.streams, (std::vector<std::string>{"video", "audio"}));
}

}  // namespace
