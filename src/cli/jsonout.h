// Small helpers for the command line's JSON and CSV output.
#pragma once

#include <cstdint>
#include <string>

#include "escaping.h"  // JsonString

// ',"pathHex":"<the path's bytes in hex>"' when JsonString cannot carry the path byte for byte
// (a name in another encoding than UTF-8), so a reader can still find the file; else empty.
std::string JsonPathBytes(const std::string& path);
// A finite double with enough digits to round-trip, or null.
std::string JsonNumber(double value);
// A CSV field, quoted when it holds a separator, a quote or a line break.
std::string CsvField(const std::string& text);
