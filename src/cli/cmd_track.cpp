// tarvik-cli track: the GPS fixes and G-sensor samples of one recording, as the player reads them.
#include <cinttypes>
#include <cstdio>

#include "cli/commands.h"
#include "cli/jsonout.h"
#include "cli/options.h"
#include "cli/recordinginput.h"
#include "core/commonutil.h"
#include "core/recording/telemetry.h"

namespace {

enum class Format { Text, Json, Csv };

// latitude and longitude are meaningful in degrees only when convertible is true. raw points into
// Track::rawFixes, so that vector must not grow or be replaced once the fixes exist, and a copied
// Track would still point into the original.
struct Fix {
  size_t index;
  int64_t timeMs;
  bool convertible;
  double latitude, longitude;
  const GpsInfo* raw;
};

struct Track {
  double gpsRate = 1;
  std::vector<Fix> fixes;
  double gsensorRate = 0;
  int gsensorRange = 8;
  std::vector<GSensorSample> samples;
  std::vector<GpsInfo> rawFixes;
};

// Scales a signed byte so that a full 128 steps equal the range. With a range of 8, a value of 64
// gives 4 g, -128 gives -8 g and the highest value, 127, gives 7.9375 g.
double G(int8_t v, int range) { return v * static_cast<double>(range) / 128.0; }

void PrintJson(const std::string& path, int result, const Track& t) {
  std::printf("{\"path\":%s%s,\"result\":%d,\"gpsRate\":%s,\"fixes\":[", JsonString(path).c_str(),
              JsonPathBytes(path).c_str(), result, JsonNumber(t.gpsRate).c_str());
  for (size_t i = 0; i < t.fixes.size(); ++i) {
    const Fix& f = t.fixes[i];
    // The direction byte is printed doubled, so it counts in steps of two degrees: 45 is shown as
    // 90. Coordinates that could not be converted become null, while the other values of the fix
    // are still given.
    std::printf("%s{\"index\":%zu,\"timeMs\":%" PRId64
                ",\"lat\":%s,\"lon\":%s,\"alt\":%d,"
                "\"speed\":%u,\"heading\":%u,\"valid\":%s}",
                i ? "," : "", f.index, f.timeMs,
                f.convertible ? JsonNumber(f.latitude).c_str() : "null",
                f.convertible ? JsonNumber(f.longitude).c_str() : "null", f.raw->iAltitude,
                f.raw->usSpeed, f.raw->byDirection * 2u, IsValidFix(*f.raw) ? "true" : "false");
  }
  std::printf("],\"gsensor\":{\"rate\":%s,\"range\":%d,\"samples\":[",
              JsonNumber(t.gsensorRate).c_str(), t.gsensorRange);
  for (size_t i = 0; i < t.samples.size(); ++i) {
    const GSensorSample& s = t.samples[i];
    std::printf("%s[%s,%s,%s]", i ? "," : "", JsonNumber(G(s.x, t.gsensorRange)).c_str(),
                JsonNumber(G(s.y, t.gsensorRange)).c_str(),
                JsonNumber(G(s.z, t.gsensorRange)).c_str());
  }
  std::printf("]}}\n");
}

// Writes two tables, fixes and then samples, each with its own header and separated by a blank
// line. A reader has to split at that line, because the columns differ.
void PrintCsv(const Track& t) {
  std::printf("index,time_ms,latitude,longitude,altitude_m,speed_kmh,heading_deg,valid\n");
  for (const Fix& f : t.fixes) {
    // Both branches end just before the altitude, so the shared line below completes the row. The
    // bare commas keep the empty latitude and longitude in place, and the columns after them stay
    // aligned.
    if (f.convertible)
      std::printf("%zu,%" PRId64 ",%.6f,%.6f,", f.index, f.timeMs, f.latitude, f.longitude);
    else
      std::printf("%zu,%" PRId64 ",,,", f.index, f.timeMs);
    std::printf("%d,%u,%u,%d\n", f.raw->iAltitude, f.raw->usSpeed, f.raw->byDirection * 2u,
                IsValidFix(*f.raw));
  }
  std::printf("\nsample,time_ms,x_g,y_g,z_g\n");
  for (size_t i = 0; i < t.samples.size(); ++i) {
    const GSensorSample& s = t.samples[i];
    // Samples carry no time of their own, so it follows from their position: at 10 per second,
    // sample 3 is at 300 ms. A rate of 0 puts all of them at 0 instead of dividing by zero.
    const double ms = t.gsensorRate > 0 ? i * 1000.0 / t.gsensorRate : 0;
    std::printf("%zu,%.0f,%.4f,%.4f,%.4f\n", i, ms, G(s.x, t.gsensorRange), G(s.y, t.gsensorRange),
                G(s.z, t.gsensorRange));
  }
}

void PrintText(const std::string& path, const Track& t) {
  std::printf("%s\nGPS: %zu fixes at %g per second\n", TerminalText(path).c_str(), t.fixes.size(),
              t.gpsRate);
  std::printf("%6s %9s %11s %12s %6s %6s %7s %s\n", "fix", "time", "latitude", "longitude", "alt m",
              "km/h", "heading", "valid");
  for (const Fix& f : t.fixes) {
    // Both start as "-", so a fix without usable coordinates still fills its columns. The buffers
    // are inside the loop; otherwise such a fix would repeat the position of the one before.
    char lat[24] = "-", lon[24] = "-";
    if (f.convertible) {
      std::snprintf(lat, sizeof lat, "%.6f", f.latitude);
      std::snprintf(lon, sizeof lon, "%.6f", f.longitude);
    }
    std::printf("%6zu %8.1fs %11s %12s %6d %6u %7u %s\n", f.index, f.timeMs / 1000.0, lat, lon,
                f.raw->iAltitude, f.raw->usSpeed, f.raw->byDirection * 2u,
                IsValidFix(*f.raw) ? "yes" : "no");
  }
  std::printf("G-sensor: %zu samples at %g per second, range %d g\n", t.samples.size(),
              t.gsensorRate, t.gsensorRange);
  for (size_t i = 0; i < t.samples.size(); ++i) {
    const GSensorSample& s = t.samples[i];
    std::printf("%6zu %+7.3f %+7.3f %+7.3f\n", i, G(s.x, t.gsensorRange), G(s.y, t.gsensorRange),
                G(s.z, t.gsensorRange));
  }
}

}  // namespace

// Reads the recording's info, then its telemetry with the help of that info, and builds a Track
// that the three printers share. The exit status is 0 for a sound recording, 1 when the track was
// printed but the reader reported damage, and 2 when there is nothing to print.
int RunTrack(const Args& args) {
  Format format = Format::Text;
  std::vector<std::string> files;
  if (const int status = ParseArgs(
          "track", args,
          {SetFlag("--json", format, Format::Json), SetFlag("--csv", format, Format::Csv)}, files))
    return status;
  if (files.size() != 1) {
    std::fputs("tarvik-cli track: give exactly one recording\n", stderr);
    return 2;
  }
  const std::string& path = files[0];
  const RecordingInput in = ReadRecording(path);
  if (!in.readable) {
    std::fprintf(stderr, "tarvik-cli track: %s: %s\n", TerminalText(path).c_str(),
                 TerminalText(in.error).c_str());
    return 2;
  }
  // The reader fills the info before its last check, so a recording whose final fix is
  // damaged still gives its track; only one it could not read at all gives nothing.
  if (in.info.usWidth == 0) {
    std::fprintf(stderr, "tarvik-cli track: %s: not a readable recording\n",
                 TerminalText(path).c_str());
    return 2;
  }

  Telemetry telemetry;
  if (!ReadTelemetry(path, path, in.info, telemetry)) {
    std::fprintf(stderr, "tarvik-cli track: %s: %s\n", TerminalText(path).c_str(),
                 TerminalText(telemetry.error).c_str());
    return 2;
  }
  // Data running past the end of the file is only a warning: what was read is still printed, and
  // the exit status does not change.
  if (telemetry.gps == TelemetryBlock::PastEnd)
    std::fprintf(stderr, "tarvik-cli track: %s: GPS data runs past the end of the file\n",
                 TerminalText(path).c_str());
  if (telemetry.gsensor == TelemetryBlock::PastEnd)
    std::fprintf(stderr, "tarvik-cli track: %s: G-sensor data runs past the end of the file\n",
                 TerminalText(path).c_str());

  Track t;
  // The fixes are moved to their final place before the loop below takes pointers to them.
  t.rawFixes = std::move(telemetry.fixes);
  t.samples = std::move(telemetry.samples);
  t.gpsRate = telemetry.dblGpsRate;
  for (size_t i = 0; i < t.rawFixes.size(); ++i) {
    // The time follows from the position and the rate: at 2 fixes per second, fix 3 is at 3 * 1000
    // / 2 = 1500 ms. Fractions are dropped, so at 3 per second fix 1 is at 333 ms.
    Fix f{i,
          static_cast<int64_t>(i * 1000 / t.gpsRate),
          false,
          t.rawFixes[i].dblLatitude,
          t.rawFixes[i].dblLongitude,
          &t.rawFixes[i]};
    // The conversion works on the copies held in f, so the raw fix keeps its recorded coordinates
    // for IsValidFix, which the printers call later.
    f.convertible = LatLonToDegrees(f.latitude, f.longitude);
    t.fixes.push_back(f);
  }
  t.gsensorRange = telemetry.iGsensorRange;
  t.gsensorRate = telemetry.dblGsensorRate;

  switch (format) {
    case Format::Json:
      PrintJson(path, in.result, t);
      break;
    case Format::Csv:
      PrintCsv(t);
      break;
    case Format::Text:
      PrintText(path, t);
      break;
  }
  // Reported after the track has been printed, so a damaged recording still delivers its data
  // while a script can tell from the status that it may be incomplete.
  if (in.result != 0) {
    std::fprintf(stderr, "tarvik-cli track: %s: the recording is damaged (reader result %d)\n",
                 TerminalText(path).c_str(), in.result);
    return 1;
  }
  return 0;
}
