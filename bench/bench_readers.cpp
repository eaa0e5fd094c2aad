// SPDX-License-Identifier: GPL-3.0-or-later
// Reader cost: parse many large recordings whose media data is a hole (sparse files) and report
// wall time and bytes read (rchar of /proc/self/io) per recording, warm, for each reader and
// recording size. Usage: bench_readers [COUNT]   (default 1000 recordings per row)
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "core/recording/tarvikvideoparser.h"
#include "recordingwriter.h"
#include "runprocess.h"

using namespace tarvik::test;

namespace {

// One reader and file layout to measure; each is run once for every media size.
struct Kind {
  const char* name;
  const char* ext;
  GpsLayout gps;
  bool moovFirst;
  bool avi;
  bool undated = false;  // no fix carries a date: the reader walks the whole track
};

}  // namespace

int main(int argc, char** argv) {
  const int count = argc > 1 ? std::atoi(argv[1]) : 1000;
  const Kind kinds[] = {
      {"MP4 gps0, moov last", "MP4", GpsLayout::Gps0TopLevel, false, false},
      {"MP4 gps0, moov first", "MP4", GpsLayout::Gps0TopLevel, true, false},
      {"MP4 GPS track (spread)", "MP4", GpsLayout::GpsTrack, false, false},
      {"MP4 GPS track, undated", "MP4", GpsLayout::GpsTrack, false, false, true},
      {"MOV gps0", "MOV", GpsLayout::Gps0TopLevel, false, false},
      {"AVI gps0", "AVI", GpsLayout::Gps0TopLevel, false, true},
  };
  // The media grows a hundredfold while the telemetry stays the same, so a reader that skips media
  // data should show nearly equal bytes read in all three rows.
  const uint64_t sizes[] = {20ull << 20, 200ull << 20, 2000ull << 20};

  // One minute at 10 fixes and 10 G-sensor samples per second.
  RecordingSpec recipe;
  recipe.durationMs = 60000;
  recipe.gpsRate = 10;
  for (int i = 0; i < 600; ++i)
    recipe.fixes.push_back(MakeFix(48.1 + i * 1e-5, 11.5, 500, 50, 90, true, {2024, 3, 4, 5, 6, i / 10}));
  recipe.samples.assign(600, GSensorSample{1, 2, 64});
  // A G-sensor sample counts as 3 bytes, so the 600 samples add 1,800 bytes to the fixes.
  const uint64_t telemetry = recipe.fixes.size() * sizeof(GpsInfo) + recipe.samples.size() * 3;

  TempDir dir;
  std::printf("%d recordings per row; telemetry blocks %llu bytes per recording\n", count,
              static_cast<unsigned long long>(telemetry));
  std::printf("%-24s %8s %14s %16s %18s\n", "reader", "size", "ms/recording", "bytes read/rec",
              "minus telemetry");
  for (const Kind& kind : kinds) {
    for (uint64_t size : sizes) {
      recipe.gpsLayout = kind.gps;
      // The recipe is shared by all rows, so the year is set both ways; otherwise the rows after
      // the undated ones would stay undated.
      for (GpsInfo& f : recipe.fixes) f.byYear = kind.undated ? 0 : 24;
      recipe.moovFirst = kind.moovFirst;
      recipe.mediaBytes = size;
      // Spreads the track's fixes over the media: 20 MB is 20,971,520 bytes, and divided by 600
      // fixes that gives a spacing of 34,952 bytes.
      recipe.trackRecordSpacing = kind.gps == GpsLayout::GpsTrack ? size / recipe.fixes.size() : 0;
      // The layout is built once and written count times, so the files of a row differ only in
      // name.
      const Layout layout = kind.avi ? AviRecording(recipe) : IsoRecording(recipe);
      std::vector<std::string> paths;
      for (int i = 0; i < count; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "F%05d.%s", i, kind.ext);
        paths.push_back(dir / name);
        WriteLayout(paths.back(), layout);
      }
      // Each file gets a zeroed info and a new parser, so nothing carries over between recordings.
      // A failed parse ends the program, since averages that include it would mislead.
      auto parseAll = [&] {
        for (const auto& p : paths) {
          VideoFileInfo info;
          std::memset(&info, 0, sizeof info);
          auto parser = CreateVideoParser(p);
          parser->SetVideoInfo(&info);
          if (parser->LoadFromm_file(p) != 0) {
            std::fprintf(stderr, "parse failed: %s\n", p.c_str());
            std::exit(1);
          }
        }
      };
      parseAll();  // warm the page cache
      const uint64_t before = ProcessReadChars();
      const auto start = std::chrono::steady_clock::now();
      parseAll();
      // The clock is read before ProcessReadChars is called again, which keeps that call out of
      // the timing.
      const double ms =
          std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
      const double bytes = double(ProcessReadChars() - before) / count;
      std::printf("%-24s %6lluMB %14.4f %16.0f %18.0f\n", kind.name,
                  static_cast<unsigned long long>(size >> 20), ms / count, bytes, bytes - telemetry);
      // Deleting the files after each row keeps only one row's recordings on disk at a time.
      for (const auto& p : paths) std::remove(p.c_str());
    }
  }
  return 0;
}
