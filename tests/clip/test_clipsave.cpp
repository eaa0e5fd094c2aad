// SPDX-License-Identifier: GPL-3.0-or-later
// Clips from real recordings (ffmpeg-made picture and sound with the camera's telemetry):
// what ffprobe sees in the MP4 (both streams, start 0, the asked length within one key-frame
// interval), the GPX read back by gpsbabel, the G-sensor table, the join over a recording
// boundary, and failures that leave nothing behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "camerarecording.h"
#include "clip/cliploader.h"
#include "core/clips/clipsaver.h"
#include "core/clips/cliptelemetry.h"
#include "core/library/tripincidents.h"
#include "core/recording/camerafix.h"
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
    m_library.Init(nullptr, nullptr, nullptr);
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

    // Exactly the three files, named after the recording holding the moment and the time the
    // clip starts at.
    const auto files = OutFiles();
    ASSERT_EQ(files.size(), 3u);
    EXPECT_EQ(fs::path(r.strVideoPath).filename().string().substr(0, 9),
              row.request.iRecording == 1 ? "FILE0002_" : "FILE0001_");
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

// The clip's MP4 carries its own fixes and samples in the camera's layout: opened as a
// recording, it gives the start, the track and the samples its GPX and CSV give.
std::string DecoderErrors(const std::string& clip);

TEST_F(ClipSave, TheClipCarriesItsTelemetry) {
  struct Row {
    const char* name;
    ClipRequest request;
    double fixesPerSecond;  // of the clip: the highest of its recordings
  };
  const Row rows[] = {
      {"inside one recording", {0, 5500, 2000, 2000}, 1},
      {"over the boundary to ten fixes a second", {0, 9000, 3000, 4000}, 10},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    for (const auto& e : fs::directory_iterator(m_card / "out")) fs::remove(e.path());
    const ClipResult r = SaveClip(m_library, row.request, m_card / "out", m_remuxer());
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(DecoderErrors(r.strVideoPath), "");
    CVideoMountMgr clip;
    clip.Init(nullptr, nullptr, nullptr);
    ASSERT_EQ(clip.Open(m_card / "out", ""), 1);
    int mp4 = -1;
    for (int i = 0; i < clip.GetFileCount(); ++i)
      if (clip.GetFilePath(i) == r.strVideoPath) mp4 = i;
    ASSERT_GE(mp4, 0) << "the clip is not listed as a recording";
    RecordingTelemetry t;
    std::string error;
    ASSERT_TRUE(ReadRecordingTelemetry(clip, mp4, t, error)) << error;
    EXPECT_DOUBLE_EQ(t.dblGpsRate, row.fixesPerSecond);

    // The start is the clip's first GPX time; every GPX point is a fix of the clip, in order.
    const auto times = GpxTimes(r.strGpxPath);
    ASSERT_FALSE(times.empty());
    EXPECT_EQ(FormatLocalTime(clip.GetFiles()[mp4].info.tmBegin, "%H:%M:%S"),
              times.front().substr(0, 8));
    const std::string gpx = ReadFileText(r.strGpxPath);
    std::vector<std::pair<double, double>> points;
    for (size_t at = gpx.find("lat=\""); at != std::string::npos; at = gpx.find("lat=\"", at + 1))
      points.push_back(
          {std::stod(gpx.substr(at + 5)), std::stod(gpx.substr(gpx.find("lon=\"", at) + 5))});
    ASSERT_EQ(points.size(), r.nGpsPoints);
    std::vector<std::pair<double, double>> fixes;
    for (const TelemetryFix& f : t.fixes)
      if (f.valid && (fixes.empty() || fixes.back() != std::make_pair(f.latitude, f.longitude)))
        fixes.push_back({f.latitude, f.longitude});
    ASSERT_EQ(fixes.size(), points.size());
    for (size_t i = 0; i < points.size(); ++i) {
      EXPECT_NEAR(fixes[i].first, points[i].first, 1e-6) << i;
      EXPECT_NEAR(fixes[i].second, points[i].second, 1e-6) << i;
    }
    EXPECT_NEAR(double(t.fixes.size()), r.llDurationMs / 1000.0 * row.fixesPerSecond,
                row.fixesPerSecond);

    // The samples, ten a second, as the table gives them (to the camera's resolution).
    const auto csv = SplitLines(ReadFileText(r.strCsvPath));
    ASSERT_EQ(csv.size() - 1, r.nGsensorSamples);
    ASSERT_NEAR(double(t.samples.size()), double(r.nGsensorSamples), 2);
    for (size_t i = 0; i + 1 < csv.size() && i < t.samples.size(); ++i) {
      const std::string& line = csv[i + 1];
      const double y = std::stod(line.substr(line.rfind(',', line.rfind(',') - 1) + 1));
      EXPECT_NEAR(t.samples[i].y, y, 2.0 / 128) << line;  // the y column
    }
  }
}

// A recording coded like the test clips but for one ffmpeg setting, cached beside them.
std::string VariantClip(const std::string& name, const std::vector<std::string>& video,
                        const std::vector<std::string>& audio) {
  const std::string path = ClipCacheDir() + "/variant_" + name + ".mp4";
  if (fs::exists(path)) return path;
  std::vector<std::string> args = {"/usr/bin/ffmpeg",
                                   "-nostdin",
                                   "-v",
                                   "error",
                                   "-y",
                                   "-f",
                                   "lavfi",
                                   "-i",
                                   "testsrc2=size=320x240:rate=25",
                                   "-f",
                                   "lavfi",
                                   "-i",
                                   "sine=frequency=440:sample_rate=44100",
                                   "-t",
                                   "10",
                                   "-c:v",
                                   "libx264",
                                   "-preset",
                                   "ultrafast",
                                   "-pix_fmt",
                                   "yuv420p",
                                   "-g",
                                   "25"};
  args.insert(args.end(), video.begin(), video.end());
  args.insert(args.end(), {"-c:a", "aac"});
  args.insert(args.end(), audio.begin(), audio.end());
  const std::string part = path + ".part.mp4";
  args.insert(args.end(), {"-shortest", part});
  const ProcessResult r = RunProcess(args);
  EXPECT_EQ(r.status, 0) << r.err;
  fs::rename(part, path);
  return path;
}

// What a decoder says of the whole clip: nothing when every picture and sound decodes.
std::string DecoderErrors(const std::string& clip) {
  const ProcessResult r =
      RunProcess({"/usr/bin/ffmpeg", "-nostdin", "-v", "error", "-i", clip, "-f", "null", "-"});
  return r.status == 0 ? r.err : "exit " + std::to_string(r.status) + ": " + r.err;
}

// A camera setting changed between two recordings: stream copy cannot join them, since the
// joined stream is declared with the first one's coding. The clip keeps the recording holding
// the asked moment, says why the other is left out, and decodes without an error. Sound coded
// differently leaves the sound out instead: the asked span is kept.
TEST_F(ClipSave, RecordingsCodedDifferentlyAreNotJoined) {
  struct Row {
    const char* name;  // also the second recording's name in the clip cache
    std::vector<std::string> video, audio;
    const char* reason;  // in the note, whichever side the other recording is on
    bool soundOnly = false;
  };
  const Row rows[] = {
      {"base", {}, {}, nullptr},  // alike: joined
      {"high", {"-preset", "veryfast"}, {}, "profile"},
      {"yuv444p", {"-pix_fmt", "yuv444p"}, {}, "High 4:4:4"},
      {"30fps", {"-r", "30", "-g", "30"}, {}, "frames a second"},
      {"6ch", {}, {"-ac", "6"}, "channels", true},
      {"160x120", {"-s", "160x120"}, {}, "160x120"},
  };
  const FixTime starts[] = {{2025, 4, 5, 10, 0, 0}, {2025, 4, 5, 10, 0, 10}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    TempDir card;
    const std::string sources[] = {VariantClip("base", {}, {}),
                                   VariantClip(row.name, row.video, row.audio)};
    for (int k = 0; k < 2; ++k) {
      CameraTelemetry t;
      t.fixes = StraightDrive(kSeconds, 1, 40, starts[k]);
      WriteCameraRecording(card / ("FILE000" + std::to_string(k + 1) + ".MP4"), sources[k], t);
    }
    fs::create_directories(card / "out");
    CVideoMountMgr library;
    library.Init(nullptr, nullptr, nullptr);
    ASSERT_EQ(library.Open(card.path(), ""), 1);
    ASSERT_EQ(library.GetGroups().size(), 1u);
    // The moment in the first recording, then in the second: the clip keeps that one.
    for (int at : {0, 1}) {
      for (const auto& e : fs::directory_iterator(card / "out")) fs::remove(e.path());
      const ClipRequest request =
          at == 0 ? ClipRequest{0, 8000, 3000, 4000} : ClipRequest{1, 1000, 4000, 3000};
      const ClipResult r = SaveClip(library, request, card / "out", m_remuxer());
      ASSERT_TRUE(r.ok) << r.error;
      EXPECT_EQ(DecoderErrors(r.strVideoPath), "");
      if (!row.reason) {
        EXPECT_EQ(r.nRecordings, 2);
        EXPECT_EQ(r.strNote, "");
        continue;
      }
      if (row.soundOnly) {
        EXPECT_EQ(r.nRecordings, 2);
        EXPECT_FALSE(r.bAudio);
        EXPECT_EQ(r.iSoundNotJoined, 1 - at);
        EXPECT_EQ(ProbeFile(r.strVideoPath).streams, std::vector<std::string>{"video"});
        EXPECT_NE(r.strNote.find("the sound is left out"), std::string::npos) << r.strNote;
        EXPECT_NE(r.strNote.find(row.reason), std::string::npos) << r.strNote;
        continue;
      }
      EXPECT_EQ(r.nRecordings, 1);
      EXPECT_EQ(r.iFirstPiece, at);
      EXPECT_EQ(fs::path(r.strVideoPath).filename().string().substr(0, 9),
                at == 0 ? "FILE0001_" : "FILE0002_");
      const std::string said = at == 0 ? "the clip ends where FILE0002.MP4 begins"
                                       : "the clip starts where FILE0002.MP4 begins";
      EXPECT_NE(r.strNote.find(said), std::string::npos) << r.strNote;
      EXPECT_NE(r.strNote.find(row.reason), std::string::npos) << r.strNote;
      // The track covers the recording that holds the moment.
      const auto times = GpxTimes(r.strGpxPath);
      ASSERT_FALSE(times.empty());
      EXPECT_EQ(times.front().substr(0, 8), at == 0 ? "10:00:05" : "10:00:10");
    }
  }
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
  other.Init(nullptr, nullptr, nullptr);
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

  // A moment past the end of the recording's video (an incident in telemetry that runs on
  // longer than the picture): no clip of it would show it.
  r = SaveClip(m_library, {0, kSeconds * 1000 + 4000, 2000, 2000}, m_card / "out", m_remuxer());
  EXPECT_FALSE(r.ok);
  EXPECT_NE(r.error.find("past its end"), std::string::npos) << r.error;
  EXPECT_TRUE(OutFiles().empty());
}

// The command line's one-line message: the key frame's lead only when there is one to show.
TEST(ClipMessage, KeyFrameLeadOnlyWhenThereIsOne) {
  struct Row {
    int64_t leadMs;
    const char* said;  // nullptr: no word of a key frame
  };
  const Row rows[] = {
      {0, nullptr}, {40, nullptr}, {50, "key frame 0.1 s before"}, {960, "key frame 1.0 s before"}};
  for (const Row& row : rows) {
    ClipResult r;
    r.ok = true;
    r.strVideoPath = "/out/A_CLIP.MP4";
    r.llDurationMs = 20000;
    r.llKeyFrameLeadMs = row.leadMs;
    const std::string text = DescribeClipResult(r);
    if (row.said)
      EXPECT_NE(text.find(row.said), std::string::npos) << text;
    else
      EXPECT_EQ(text.find("key frame"), std::string::npos) << text;
  }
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
  const RemuxRun run = remuxer->Open({{avi, 4500, 8500}}, 0);
  ASSERT_TRUE(run.ok) << run.error;
  EXPECT_TRUE(run.bAudio);
  const RemuxResult r = remuxer->Write(target, {});
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_GT(r.llStartMs, 4500 - kKeyFrameS * 1000 - 1);
  EXPECT_LE(r.llStartMs, 4500);
  const Probe p = ProbeFile(target);
  EXPECT_NEAR(p.duration, 4.0, kKeyFrameS + 0.1);
  EXPECT_NEAR(p.start, 0.0, 0.05);
  EXPECT_EQ(p.streams, (std::vector<std::string>{"video", "audio"}));
}

// An AVI keeps its picture's parameter sets in the stream and marks its units with start
// codes, an MP4 keeps the sets in its header and gives each unit's length: coded alike, the two
// join either way round (the sound, MP3 in the AVI and AAC in the MP4, is left out and why is
// said), and the joined picture decodes without an error.
TEST(ClipRemux, AviAndMp4CodedAlikeAreJoined) {
  ClipSpec recipe;
  recipe.seconds = kSeconds;
  recipe.audio = true;
  const std::string mp4 = MakeClip(recipe);
  recipe.container = "avi";
  const std::string avi = MakeClip(recipe);
  ASSERT_FALSE(mp4.empty() || avi.empty()) << "ffmpeg could not make the test clips";
  std::string error;
  const std::unique_ptr<IClipRemuxer> remuxer = LoadClipRemuxer(error);
  ASSERT_TRUE(remuxer) << error;
  struct Row {
    const char* name;
    std::string first, second;
    size_t focus;
  };
  const Row rows[] = {{"AVI then MP4, moment in the MP4", avi, mp4, 1},
                      {"AVI then MP4, moment in the AVI", avi, mp4, 0},
                      {"MP4 then AVI, moment in the AVI", mp4, avi, 1},
                      {"MP4 then AVI, moment in the MP4", mp4, avi, 0}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    TempDir out;
    const std::string target = out / "CLIP.MP4";
    const RemuxRun run =
        remuxer->Open({{row.first, 6000, 10000}, {row.second, 0, 3000}}, row.focus);
    ASSERT_TRUE(run.ok) << run.error;
    EXPECT_EQ(run.nPieces, 2) << run.strNotJoinedBefore << run.strNotJoinedAfter;
    EXPECT_FALSE(run.bAudio);
    EXPECT_EQ(run.iSoundNotJoined, static_cast<int>(1 - row.focus));
    EXPECT_NE(run.strNote.find("mp3"), std::string::npos) << run.strNote;
    const RemuxResult r = remuxer->Write(target, {});
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(DecoderErrors(target), "");
    const Probe p = ProbeFile(target);
    EXPECT_EQ(p.streams, std::vector<std::string>{"video"});
    EXPECT_NEAR(p.duration, 7.0, kKeyFrameS + 0.1);
  }
}

}  // namespace

namespace {

// The boxes' payloads by type.
std::map<std::string, std::string> BoxesOf(const std::string& bytes) {
  std::map<std::string, std::string> boxes;
  for (size_t at = 0; at + 8 <= bytes.size();) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data() + at);
    const uint32_t size =
        (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
    if (size < 8 || at + size > bytes.size()) break;
    boxes[bytes.substr(at + 4, 4)] = bytes.substr(at + 8, size - 8);
    at += size;
  }
  return boxes;
}

// The camera's layout holds 1 to 10 fixes a second: a faster track is thinned to 10, each
// fix at its own time; a slower one holds its fixes between them.
TEST(ClipTelemetry, FixRatesTheCameraLayoutCanHold) {
  struct Row {
    double rate;
    int64_t fromMs, toMs;  // of the recording, shown by a clip of toMs - fromMs
    unsigned written;      // rate in the boxes
  };
  const Row rows[] = {{18, 0, 5000, 10}, {10, 2000, 6000, 10}, {1, 400, 4400, 1}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.rate);
    RecordingTelemetry t;
    t.dblGpsRate = row.rate;
    for (int i = 0; i < row.rate * 10; ++i) {
      TelemetryFix f;
      f.timeMs = std::llround(i * 1000 / row.rate);
      f.latitude = 48 + i * 1e-4;
      f.longitude = 11.5;
      f.speedKmh = 50;
      f.valid = true;
      t.fixes.push_back(f);
    }
    const int64_t length = row.toMs - row.fromMs;
    const auto boxes = BoxesOf(CameraTelemetryBoxes({{&t, row.fromMs, row.toMs, 0}}, length));
    ASSERT_EQ(boxes.count("gpsa"), 1u);
    EXPECT_EQ(static_cast<unsigned char>(boxes.at("gpsa")[0]), row.written);
    const std::string& gps0 = boxes.at("gps0");
    std::vector<GpsInfo> packed(gps0.size() / sizeof(GpsInfo));
    std::memcpy(packed.data(), gps0.data(), packed.size() * sizeof(GpsInfo));
    EXPECT_EQ(packed.size(), static_cast<size_t>(length * row.written / 1000));
    const std::vector<TelemetryFix> read = DecodeCameraFixes(packed, false, row.written);
    // Each fix read back lies where the source had it: its latitude is that of the source's
    // fix at (or, for a thinned track, nearest to) the same time.
    for (const TelemetryFix& f : read) {
      // Only a first slot more than half a slot before the first fix has none.
      if (&f == &read.front() && !f.valid) continue;
      ASSERT_TRUE(f.valid) << f.timeMs;
      const double sourceIndex = (f.timeMs + row.fromMs) * row.rate / 1000.0;
      EXPECT_NEAR(f.latitude, 48 + std::round(sourceIndex) * 1e-4, 1e-4 * 0.51) << f.timeMs;
    }
  }
  RecordingTelemetry none;
  EXPECT_EQ(CameraTelemetryBoxes({{&none, 0, 5000, 0}}, 5000), "");
}

}  // namespace
