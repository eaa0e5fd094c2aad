// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/library/trackcsv.h"

#include "core/library/trackformat.h"

std::string CTrackCsv::Field(const std::string& text) {
  std::string value = ValidUtf8(text);
  const bool formula = !value.empty() && (value[0] == '=' || value[0] == '+' || value[0] == '-' ||
                                          value[0] == '@' || value[0] == '\t' || value[0] == '\r');
  // A spreadsheet may evaluate a cell that starts with one of these characters, so an apostrophe
  // goes in front and the field is quoted: =A1 becomes "'=A1".
  if (formula) value.insert(0, 1, '\'');
  if (!formula && value.find_first_of(",\"\r\n") == std::string::npos) return value;
  std::string quoted = "\"";
  for (char c : value) {
    // A quote inside a quoted field is doubled: a"b becomes "a""b".
    if (c == '"') quoted += '"';
    quoted += c;
  }
  quoted += '"';
  return quoted;
}

void CTrackCsv::Begin(std::string& out, const std::string&) {
  m_nPoints = 0;
  out += "recording,index,utc_time,latitude,longitude,altitude_m,speed_kmh,heading_deg,valid\r\n";
}

void CTrackCsv::AddRecording(std::string& out, const TrackRecording& recording) {
  const std::string name = Field(recording.name);
  for (size_t i = 0; i < recording.fixes.size(); ++i) {
    const TrackPoint p = WrittenPoint(recording.fixes[i], i, recording.fixesPerSecond);
    out += name;
    out += ',';
    AppendInteger(out, static_cast<int64_t>(p.index));
    out += ',';
    AppendPointTime(out, p);
    out += ',';
    // Coordinates of a fix that is not a point are left empty: the camera writes zeros or
    // leftovers there, which a spreadsheet chart would draw as a real place.
    if (p.valid) {
      AppendFixed(out, p.latitude, 6);
      out += ',';
      AppendFixed(out, p.longitude, 6);
      ++m_nPoints;
    } else {
      out += ',';
    }
    out += ',';
    AppendInteger(out, p.altitude);
    out += ',';
    AppendInteger(out, p.speedKmh);
    out += ',';
    if (p.hasHeading) AppendInteger(out, p.headingDeg);
    out += p.valid ? ",1\r\n" : ",0\r\n";
  }
}

void CTrackCsv::End(std::string&) {}
