// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/library/gpxwriter.h"

#include "core/library/trackformat.h"

void CGpxWriter::Begin(std::string& out, const std::string& title) {
  m_nPoints = 0;
  const std::string name = XmlEscapeText(title);
  out +=
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<gpx version=\"1.1\" creator=\"TarvikPlayer\"\n"
      "     xmlns=\"http://www.topografix.com/GPX/1/1\"\n"
      "     xmlns:gpxtpx=\"http://www.garmin.com/xmlschemas/TrackPointExtension/v2\">\n"
      "  <metadata>\n"
      "    <name>";
  out += name;
  out +=
      "</name>\n"
      "  </metadata>\n"
      "  <trk>\n"
      "    <name>";
  out += name;
  out += "</name>\n";
}

void CGpxWriter::AddRecording(std::string& out, const TrackRecording& recording) {
  // A recording without a single usable fix still gets its (empty) segment: an empty trkseg
  // is valid GPX, and every reader then sees how many recordings the track was made of.
  out += "    <trkseg>\n";
  std::string time;
  for (size_t i = 0; i < recording.fixes.size(); ++i) {
    const TrackPoint p = WrittenPoint(recording.fixes[i], i, recording.fixesPerSecond);
    if (!p.valid) continue;
    // No time rather than a made-up one: a reader that needs times skips the point's time,
    // but a wrong time would shift the whole drive.
    time.clear();
    if (p.hasTime) AppendPointTime(time, p);
    AppendGpxPoint(out, p, time);
    ++m_nPoints;
  }
  out += "    </trkseg>\n";
}

void AppendGpxPoint(std::string& out, const TrackPoint& p, std::string_view time) {
  out += "      <trkpt lat=\"";
  AppendFixed(out, p.latitude, 6);
  out += "\" lon=\"";
  AppendFixed(out, p.longitude, 6);
  out += "\"><ele>";
  AppendInteger(out, p.altitude);
  out += "</ele>";
  if (!time.empty()) {
    out += "<time>";
    out += time;
    out += "</time>";
  }
  out += "<extensions><gpxtpx:TrackPointExtension><gpxtpx:speed>";
  AppendFixed(out, p.speedKmh / 3.6, 2);
  out += "</gpxtpx:speed>";
  // The extension's schema allows 0 <= course < 360; a heading byte of 180 or more is a
  // corrupt record, and no course is better than one folded into range.
  if (p.hasHeading && p.headingDeg < 360) {
    out += "<gpxtpx:course>";
    AppendInteger(out, p.headingDeg);
    out += "</gpxtpx:course>";
  }
  out += "</gpxtpx:TrackPointExtension></extensions></trkpt>\n";
}

void CGpxWriter::End(std::string& out) {
  out +=
      "  </trk>\n"
      "</gpx>\n";
}
