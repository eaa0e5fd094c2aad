// SPDX-License-Identifier: GPL-3.0-or-later
// Writes every fix of the recordings as one CSV table (RFC 4180: comma-separated, CRLF line
// ends, a header row): recording, index, UTC time, latitude, longitude, altitude m, speed km/h,
// heading degrees, valid. Spreadsheets and scripts get the whole log, including the fixes the
// map skips; "valid" says which rows are points of the track.
#pragma once

#include "core/library/trackwriter.h"

class CTrackCsv : public CTrackWriter {
 public:
  // The title has no place in a table; the header row names the columns.
  void Begin(std::string& out, const std::string& title) override;
  void AddRecording(std::string& out, const TrackRecording& recording) override;
  void End(std::string& out) override;

  // One text field: valid UTF-8, quoted when it holds a comma, quote or line break; a text
  // that a spreadsheet would take for a formula (=, +, -, @, tab, CR first) is quoted with a
  // leading apostrophe so that opening the file runs nothing.
  static std::string Field(const std::string& text);
};
