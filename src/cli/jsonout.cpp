// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/jsonout.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <limits>

std::string JsonPathBytes(const std::string& path) {
  if (IsUtf8(path)) return {};
  static const char kHex[] = "0123456789abcdef";
  std::string out = ",\"pathHex\":\"";
  for (const char ch : path) {
    // Without the unsigned step a byte from 0x80 up could be negative and index outside kHex. 0xE9
    // is written as e9.
    const unsigned char c = static_cast<unsigned char>(ch);
    out += kHex[c >> 4];
    out += kHex[c & 0xF];
  }
  return out + "\"";
}

std::string JsonNumber(double value) {
  // JSON has no way to write NaN or an infinity.
  if (!std::isfinite(value)) return "null";
  char buf[40];
  std::snprintf(buf, sizeof buf, "%.15g", value);
  return buf;
}

std::string JsonUtcMs(int64_t ms) {
  if (ms == std::numeric_limits<int64_t>::min()) return "null";
  int64_t seconds = ms / 1000, rest = ms % 1000;
  if (rest < 0) {
    rest += 1000;
    --seconds;
  }
  const time_t t = static_cast<time_t>(seconds);
  std::tm tm{};
  if (!gmtime_r(&t, &tm)) return "null";
  char buf[48];
  std::snprintf(buf, sizeof buf, "\"%04d-%02d-%02dT%02d:%02d:%02d.%03dZ\"", tm.tm_year + 1900,
                tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec,
                static_cast<int>(rest));
  return buf;
}

std::string CsvField(const std::string& text) {
  if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
  std::string out = "\"";
  for (char c : text) {
    // A quote inside a quoted field is doubled: a"b becomes "a""b".
    if (c == '"') out += '"';
    out += c;
  }
  return out + "\"";
}

std::vector<std::string> AlignedColumns(const std::vector<std::vector<std::string>>& rows) {
  std::vector<size_t> widths;
  for (const auto& row : rows) {
    // Rows may differ in length. Widths grows to the longest one, so the second pass finds a width
    // for every cell.
    if (widths.size() < row.size()) widths.resize(row.size(), 0);
    for (size_t c = 0; c < row.size(); ++c) widths[c] = std::max(widths[c], row[c].size());
  }
  std::vector<std::string> lines;
  for (const auto& row : rows) {
    std::string line;
    for (size_t c = 0; c < row.size(); ++c) {
      line += row[c];
      // The width is at least the cell's size, so the unsigned subtraction cannot wrap. In a
      // column 4 wide, "ab" gets 4 spaces. A row's last cell gets none, even when other rows are
      // longer.
      if (c + 1 < row.size()) line.append(widths[c] - row[c].size() + 2, ' ');
    }
    lines.push_back(std::move(line));
  }
  return lines;
}

std::string TerminalText(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  const auto octal = [&out](unsigned char c) {
    // Always three digits, so a digit following in the text cannot be read as part of the escape:
    // 0x7f gives \177.
    const char digits[] = {'\\', static_cast<char>('0' + (c >> 6)),
                           static_cast<char>('0' + ((c >> 3) & 7)),
                           static_cast<char>('0' + (c & 7))};
    out.append(digits, 4);
  };
  for (size_t i = 0; i < text.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    // U+0080..U+009F in UTF-8: 0xC2 followed by 0x80..0x9F.
    if (c == 0xC2 && i + 1 < text.size() &&
        (static_cast<unsigned char>(text[i + 1]) & 0xE0) == 0x80) {
      octal(c);
      // The second byte is consumed here too. U+009B, bytes C2 9B, comes out as \302\233.
      octal(static_cast<unsigned char>(text[++i]));
      continue;
    }
    // Bytes from 0x80 up pass unchanged, which keeps the other UTF-8 sequences whole.
    if (c >= 0x20 && c != 0x7f) {
      out += static_cast<char>(c);
      continue;
    }
    switch (c) {
      case '\a':
        out += "\\a";
        break;
      case '\b':
        out += "\\b";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\v':
        out += "\\v";
        break;
      case '\f':
        out += "\\f";
        break;
      case '\r':
        out += "\\r";
        break;
      case 0x1b:
        out += "\\e";
        break;
      default:
        octal(c);
    }
  }
  return out;
}
