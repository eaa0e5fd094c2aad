// SPDX-License-Identifier: GPL-3.0-or-later
// Writes seed recordings for the reader fuzzers: FOLDER/<reader>/...
#include <cstdio>
#include <filesystem>
#include <string>

#include "layoutwriter.h"
#include "recordingwriter.h"

using namespace tarvik::test;

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: fuzz-seeds FOLDER\n");
    return 2;
  }
  const std::filesystem::path root = argv[1];
  for (const char* sub : {"mp4", "mov", "avi"}) std::filesystem::create_directories(root / sub);

  std::vector<GpsInfo> fixes;
  for (int i = 0; i < 6; ++i)
    fixes.push_back(MakeFix(25.05, 121.5, 10, 40, 90, i % 2 == 0, {2014, 1, 31, 20, 0, i}));
  int n = 0;
  auto write = [&](const char* sub, const Layout& layout) {
    WriteLayout((root / sub / ("seed" + std::to_string(n++))).string(), layout);
  };
  for (GpsLayout gps :
       {GpsLayout::Gps0TopLevel, GpsLayout::Gps0InMoov, GpsLayout::GpsTrack, GpsLayout::None}) {
    for (bool moovFirst : {false, true}) {
      RecordingSpec recipe;
      recipe.fixes = fixes;
      recipe.samples = {{1, 2, 3}, {-4, 5, 64}};
      recipe.idit = moovFirst ? "2014-02-30 10:00:00" : "";
      recipe.mediaBytes = 64;
      recipe.gpsLayout = gps;
      recipe.moovFirst = moovFirst;
      recipe.videoEntry = moovFirst ? "hvc1" : "avc1";
      write("mp4", IsoRecording(recipe));
      recipe.videoEntry = "avc1";
      write("mov", IsoRecording(recipe));
      if (gps != GpsLayout::GpsTrack) write("avi", AviRecording(recipe));
    }
  }

  // The other cameras' layouts, one folder per reader.
  const int64_t t0 = 1767268800000;
  auto recipe = [&] {
    LayoutRecipe s;
    s.fixes = DriveFixes(3, t0);
    s.accel = {{0, 0, 1}, {0.5, 0, 1}};
    s.durationMs = 3000;
    s.creationUnix = t0 / 1000;
    return s;
  };
  auto layout = [&](const char* sub, LayoutKind kind, const LayoutRecipe& s) {
    std::filesystem::create_directories(root / sub);
    WriteLayout((root / sub / ("seed" + std::to_string(n++))).string(), LayoutRecording(kind, s));
  };
  for (FreeGpsRecord record :
       {FreeGpsRecord::Floats, FreeGpsRecord::Doubles, FreeGpsRecord::ScaledIntegers}) {
    for (bool indexed : {true, false}) {
      LayoutRecipe s = recipe();
      s.freeGpsRecord = record;
      s.freeGpsIndexed = indexed;
      layout("freegps", LayoutKind::FreeGps, s);
    }
  }
  for (bool nine : {false, true}) {
    LayoutRecipe s = recipe();
    s.gps9 = nine;
    layout("gpmf", LayoutKind::Gpmf, s);
  }
  layout("camm", LayoutKind::Camm, recipe());
  layout("nmea", LayoutKind::NmeaTrack, recipe());
  layout("nmea", LayoutKind::NmeaBox, recipe());
  for (bool loci : {false, true}) {
    LayoutRecipe s = recipe();
    s.loci = loci;
    layout("iso6709", LayoutKind::Iso6709, s);
  }
  return 0;
}
