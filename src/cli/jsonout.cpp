#include "jsonout.h"

#include <cmath>
#include <cstdio>

std::string JsonPathBytes(const std::string& path) {
  if (IsUtf8(path)) return {};
  static const char kHex[] = "0123456789abcdef";
  std::string out = ",\"pathHex\":\"";
  for (const char ch : path) {
    const unsigned char c = static_cast<unsigned char>(ch);
    out += kHex[c >> 4];
    out += kHex[c & 0xF];
  }
  return out + "\"";
}

std::string JsonNumber(double value) {
  if (!std::isfinite(value)) return "null";
  char buf[40];
  std::snprintf(buf, sizeof buf, "%.15g", value);
  return buf;
}

std::string CsvField(const std::string& text) {
  if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
  std::string out = "\"";
  for (char c : text) {
    if (c == '"') out += '"';
    out += c;
  }
  return out + "\"";
}
