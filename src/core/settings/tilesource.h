// SPDX-License-Identifier: GPL-3.0-or-later
// What the OpenStreetMap page's tile setting ([OSM] TileUrl) names: a tile server's address
// template, a local MBTiles file ("mbtiles:/path/file.mbtiles") or a local tile folder
// ("/path/{z}/{x}/{y}.png"), and the checks a value must pass before the map uses it.
#pragma once

#include <string>

enum class TileSourceKind {
  kNone,     // no tiles (an empty value)
  kOnline,   // http(s) template with {s}, {z}, {x}, {y}, {r}
  kMBTiles,  // an MBTiles file
  kFolder,   // a folder template with {z}, {x}, {y}
};

enum class TileUrlProblem {
  kNone,
  kTooLong,             // over kMaxTileUrlBytes
  kNotAddress,          // neither http(s), "mbtiles:" nor an absolute path
  kUnknownPlaceholder,  // a {name} the map cannot fill; badPlaceholder says which
  kBadPath,             // a local path with "..", ".", an empty part, a control character,
                        // or a folder template without {z}, {x} and {y} in its file part
};

struct TileSource {
  TileSourceKind kind = TileSourceKind::kNone;
  std::string value;  // the template, or the MBTiles file's path
  std::string badPlaceholder;
};

// The longest address the map's settings keep (bytes of UTF-8); longer ones are refused, never cut.
inline constexpr size_t kMaxTileUrlBytes = 1023;

// Sorts text into a source; anything but kNone when the map cannot use it (source.kind is then
// kNone and, for kUnknownPlaceholder, badPlaceholder names the first offending "{...}").
TileUrlProblem ParseTileSource(const std::string& text, TileSource& source);

// For a folder template: the folder every tile lies in (the part before the first "{", up to its
// last "/", without it), and the rest, relative to that folder. False for any other template.
bool SplitFolderTemplate(const std::string& templ, std::string& folder, std::string& relative);
