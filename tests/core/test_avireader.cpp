// SPDX-License-Identifier: GPL-3.0-or-later
// The AVI reader over RIFF files laid out chunk by chunk.
#include <gtest/gtest.h>

#include <cstring>
#include <ctime>

#include "core/recording/tarvikaviparser.h"
#include "recordingwriter.h"
#include "tracecapture.h"

using namespace tarvik::test;

namespace {

// Local time in the fixed UTC+8 zone the tests run in.
int64_t Local8(int y, int mo, int d, int h, int mi, int s) {
  return UtcSeconds(y, mo, d, h, mi, s) - 8 * 3600;
}

std::vector<GpsInfo> Fixes(int n) {
  std::vector<GpsInfo> f;
  for (int i = 0; i < n; ++i) f.push_back(MakeFix(48.1, 11.5, 500, 50, 180, true, {2020, 8, 9, 10, 11, i}));
  return f;
}

Bytes Gps0Chunk(const std::vector<GpsInfo>& f) {
  return Chunk("gps0", Bytes().Raw(f.data(), f.size() * sizeof(GpsInfo)));
}

// A header list with a main header and one video stream, then the given extra chunks.
Bytes Hdrl(const Bytes& extra, uint32_t usPerFrame = 33333, uint32_t frames = 900,
           int32_t width = 1280, int32_t height = 720) {
  return List("hdrl", Avih(usPerFrame, frames) + List("strl", StrhVideo() + StrfVideo(width, height)) + extra);
}

Bytes Movi(size_t bytes = 64) { return List("movi", Bytes().Zeros(bytes)); }

struct Parsed {
  int result;
  VideoFileInfo info;
};

class AviReaderTest : public ::testing::Test {
 protected:
  Parsed Parse(const Bytes& bytes) { return Parse(Layout{{bytes, 0}}); }
  Parsed Parse(const Layout& layout) {
    const std::string path = dir / "FILE0001.AVI";
    WriteLayout(path, layout);
    Parsed p{};
    std::memset(&p.info, 0, sizeof p.info);
    CTarvikAviParser parser;
    parser.SetVideoInfo(&p.info);
    p.result = parser.LoadFromm_file(path);
    return p;
  }
  TempDir dir;
  ScopedTimeZone zone{"CST-8"};
};

}  // namespace

TEST_F(AviReaderTest, RecordingReportsEveryField) {
  RecordingSpec recipe;
  recipe.width = 1920;
  recipe.height = 1080;
  recipe.durationMs = 30000;
  recipe.fixes = Fixes(30);
  recipe.samples = std::vector<GSensorSample>(300, GSensorSample{-1, 0, 64});
  recipe.gsensorRate = 10;
  recipe.gsensorRange = 2;
  const Layout layout = AviRecording(recipe);
  const Bytes flat = Flatten(layout);
  Parsed p = Parse(layout);
  ASSERT_EQ(p.result, 0);
  EXPECT_EQ(p.info.usWidth, 1920);
  EXPECT_EQ(p.info.usHeight, 1080);
  EXPECT_EQ(p.info.uiDurationMs, 33333u * 900 / 1000);
  EXPECT_EQ(p.info.tsDuration, 29);
  EXPECT_EQ(p.info.tmBegin, Local8(2020, 8, 9, 10, 11, 0));
  EXPECT_EQ(p.info.uiGpsSize, 30u * 32);
  EXPECT_EQ(p.info.uiGpsCount, 0u);
  EXPECT_EQ(p.info.uiGsensorSize, 900u);
  EXPECT_EQ(p.info.ullFileSize, flat.size());
  EXPECT_EQ(p.info.abyGsensorParam[0], 10);
  EXPECT_EQ(p.info.abyGsensorParam[1], 2);
  EXPECT_EQ(0, std::memcmp(flat.data().data() + p.info.ullGpsOffset, recipe.fixes.data(), 960));
  EXPECT_EQ(0, std::memcmp(flat.data().data() + p.info.ullGsensorOffset, recipe.samples.data(), 900));
}

TEST_F(AviReaderTest, DurationFromMainHeader) {
  struct Case {
    uint32_t usPerFrame, frames, ms;
  };
  const Case cases[] = {
      {33366, 1800, 60058},
      // Three hours at 30 frames per second: the product no longer fits 32 bits.
      {33333, 324000, 10799892},
  };
  for (const auto& c : cases) {
    Parsed p = Parse(Riff(Hdrl(Gps0Chunk(Fixes(2)), c.usPerFrame, c.frames) + Movi()));
    EXPECT_EQ(p.result, 0);
    EXPECT_EQ(p.info.uiDurationMs, c.ms);
    EXPECT_EQ(p.info.tsDuration, c.ms / 1000);
  }
}

TEST_F(AviReaderTest, RejectedRecordings) {
  const Bytes gps = Gps0Chunk(Fixes(2));
  struct Case {
    const char* what;
    Bytes file;
    const char* trace;
  };
  Bytes cutMovi = Riff(Hdrl(gps) + Movi(4000));
  cutMovi.Truncate(cutMovi.size() - 100);
  const Case cases[] = {
      {"not RIFF", Bytes().Text("RIFX").Le32(4).Text("AVI ") + Hdrl(gps), "Not start with 'Riff'\r\n"},
      {"movie list cut off", cutMovi, "With FourCC 'movi'\r\n"},
      {"no main header", Riff(List("hdrl", List("strl", StrhVideo() + StrfVideo(640, 480)) + gps) + Movi()), nullptr},
      {"zero frames", Riff(Hdrl(gps, 33333, 0) + Movi()), nullptr},
      {"audio stream only", Riff(List("hdrl", Avih(33333, 90) + List("strl", StrhAudio() + StrfAudio()) + gps) + Movi()), nullptr},
      {"no gps0", Riff(Hdrl(Bytes()) + Movi()), nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TraceCapture trace;
    EXPECT_EQ(Parse(c.file).result, -1);
    if (c.trace) {
      EXPECT_TRUE(trace.Contains(c.trace));
    }
  }
}

TEST_F(AviReaderTest, TruncatedMovieIsRejectedEvenWithEverythingElseIntact) {
  RecordingSpec recipe;
  recipe.fixes = Fixes(5);
  Layout layout = AviRecording(recipe);
  Parsed whole = Parse(layout);
  EXPECT_EQ(whole.result, 0);
  layout.pop_back();                  // idx1 gone
  layout.back().hole -= 16;           // and the movie data cut short
  Parsed cut = Parse(layout);
  EXPECT_EQ(cut.result, -1);
  EXPECT_EQ(cut.info.usWidth, 0) << "the info is not filled";
}

TEST_F(AviReaderTest, WhereChunksAreSeen) {
  const Bytes gps = Gps0Chunk(Fixes(2));
  const Bytes idit = Chunk("IDIT", Bytes().Text("2019-03-04 05:06:07"));
  // IDIT inside the header list is seen; inside LIST INFO it is skipped with the list.
  Parsed inHdrl = Parse(Riff(Hdrl(idit + gps) + Movi()));
  EXPECT_EQ(inHdrl.info.tmBegin, Local8(2019, 3, 4, 5, 6, 7));
  Parsed inInfo = Parse(Riff(Hdrl(gps) + List("INFO", idit) + Movi()));
  EXPECT_EQ(inInfo.info.tmBegin, Local8(2020, 8, 9, 10, 11, 0)) << "time from the fixes instead";

  // The pad byte after a chunk of odd size is not skipped: the scan reads the next identifier
  // at the pad byte and only finds what its 4-byte steps happen to land on.
  Parsed afterOdd = Parse(Riff(Hdrl(Chunk("JUNK", Bytes().Zeros(3)) + Bytes{0} + gps) + Movi()));
  EXPECT_EQ(afterOdd.result, -1);
  Parsed afterEven = Parse(Riff(Hdrl(Chunk("JUNK", Bytes().Zeros(4)) + gps) + Movi()));
  EXPECT_EQ(afterEven.result, 0);
}

TEST_F(AviReaderTest, ShortParameterChunkReadsFourBytes) {
  // gsea with 2 data bytes: the 4 bytes read take the first two of the next element; the
  // scan goes on at data start + 2, where the next chunk really begins.
  const Bytes gsea = ChunkWithSize(2, "gsea", Bytes{7, 3});
  Parsed p = Parse(Riff(Hdrl(gsea + Gps0Chunk(Fixes(2)))) + Movi());
  EXPECT_EQ(p.result, 0);
  EXPECT_EQ(p.info.abyGsensorParam[0], 7);
  EXPECT_EQ(p.info.abyGsensorParam[1], 3);
  EXPECT_EQ(p.info.abyGsensorParam[2], 'g');
  EXPECT_EQ(p.info.abyGsensorParam[3], 'p');
}

TEST_F(AviReaderTest, TraceEscapesBytesReadFromTheFile) {
  // Chunk names, list types and the IDIT text come straight from the file; a hostile one must
  // not put a terminal's control sequence or a false line into the trace.
  const Bytes idit = Chunk("IDIT", Bytes().Text("2019-03-04 05:06:07\x1b[31m"));
  const Bytes file = Riff(Hdrl(Chunk("\x1b[2J", Bytes().Zeros(4)) + idit + Gps0Chunk(Fixes(2))) +
                          List("a\nb\\", Bytes().Zeros(4)) + Movi());
  TraceCapture trace;
  EXPECT_EQ(Parse(file).result, 0);
  const std::string text = trace.Text();
  EXPECT_NE(text.find("[\\x1b[2J]"), std::string::npos) << text;
  EXPECT_NE(text.find("a\\x0ab\\x5cUNKNOWN FCC\r\n"), std::string::npos) << text;
  EXPECT_NE(text.find("2019-03-04 05:06:07\\x1b[31m\r\nWith FourCC 'IDIT'"), std::string::npos)
      << text;
  EXPECT_EQ(text.find('\x1b'), std::string::npos);
  EXPECT_EQ(text.find("a\nb"), std::string::npos);
}

TEST_F(AviReaderTest, PictureSizeFromLastVideoStream) {
  const Bytes gps = Gps0Chunk(Fixes(2));
  const Bytes strl2 = List("strl", StrhVideo() + StrfVideo(640, -480));
  Parsed p = Parse(Riff(Hdrl(strl2 + gps)) + Movi());
  EXPECT_EQ(p.info.usWidth, 640);
  EXPECT_EQ(p.info.usHeight, 65056) << "a top-down height keeps its low 16 bits";
}

TEST_F(AviReaderTest, DamagedFilesNeverCrashOrHang) {
  RecordingSpec recipe;
  recipe.fixes = Fixes(10);
  recipe.samples = std::vector<GSensorSample>(20, GSensorSample{1, 2, 3});
  recipe.idit = "2020-01-01 00:00:00";
  recipe.mediaBytes = 64;
  const Bytes good = Flatten(AviRecording(recipe));
  for (size_t n = 0; n < good.size(); n += 5) {
    Bytes cut = good;
    int r = Parse(cut.Truncate(n)).result;
    EXPECT_TRUE(r == 0 || r == -1);
  }
  for (size_t at = 4; at + 4 <= good.size(); at += 4) {
    for (uint32_t bad : {0u, 1u, 0x7FFFFFFFu, 0xFFFFFFFFu}) {
      Bytes broken = good;
      for (int k = 0; k < 4; ++k) broken[at + k] = uint8_t(bad >> (8 * k));
      int r = Parse(broken).result;
      EXPECT_TRUE(r == 0 || r == -1);
    }
  }
}
