// SPDX-License-Identifier: GPL-3.0-or-later
// Small helpers for the command line's JSON, CSV and terminal output.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/escaping.h"  // JsonString

// ',"pathHex":"<the path's bytes in hex>"' when JsonString cannot carry the path byte for byte
// (a name in another encoding than UTF-8), so a reader can still find the file; else empty.
std::string JsonPathBytes(const std::string& path);
// A finite double with enough digits to round-trip, or null.
std::string JsonNumber(double value);
// A UTC time in ms since 1970 as a quoted ISO 8601 string with milliseconds
// ("2026-06-12T08:30:16.500Z"), or null for kNoUtc.
std::string JsonUtcMs(int64_t ms);
// A CSV field, quoted when it holds a separator, a quote or a line break.
std::string CsvField(const std::string& text);

// A table's rows as text lines: every column but the last padded to its widest cell (in bytes)
// and two spaces.
std::vector<std::string> AlignedColumns(const std::vector<std::vector<std::string>>& rows);

// Text as a terminal may show it: every control character (C0, DEL, and the C1 range U+0080 to
// U+009F, which some terminals take as commands) written as `ls` escapes it: \a \b \t \n \v \f
// \r \e, or \ooo in octal. A name can then neither move the cursor, set the window title,
// colour the output nor break a table; everything else, other encodings included, is kept.
std::string TerminalText(const std::string& text);
