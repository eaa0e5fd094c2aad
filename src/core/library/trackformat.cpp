// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/library/trackformat.h"

#include <charconv>
#include <ctime>

namespace {

constexpr const char* kReplacement = "\xEF\xBF\xBD";  // U+FFFD

// Length of the well-formed UTF-8 sequence at text[i] and its code point, or 0.
size_t Utf8Length(const std::string& text, size_t i, char32_t& cp) {
  // The lead byte's high bits give the length and its low bits start the code point; each further
  // byte adds six bits. For 0xC3 0xA9, cp starts as 3 and becomes (3 << 6) | 0x29 = 0xE9.
  unsigned char c = static_cast<unsigned char>(text[i]);
  if (c < 0x80) {
    cp = c;
    return 1;
  }
  size_t len;
  if ((c & 0xE0) == 0xC0) {
    len = 2;
    cp = c & 0x1F;
  } else if ((c & 0xF0) == 0xE0) {
    len = 3;
    cp = c & 0x0F;
  } else if ((c & 0xF8) == 0xF0) {
    len = 4;
    cp = c & 0x07;
  } else {
    return 0;
  }
  // A sequence cut off by the end of the text is refused before its missing bytes are read.
  if (i + len > text.size()) return 0;
  for (size_t k = 1; k < len; ++k) {
    unsigned char cc = static_cast<unsigned char>(text[i + k]);
    if ((cc & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (cc & 0x3F);
  }
  // Indexed by length: the smallest code point that needs that many bytes. 0xC0 0x80 decodes to 0,
  // which is below 0x80, and is refused as overlong.
  static constexpr char32_t kMinForLength[] = {0, 0, 0x80, 0x800, 0x10000};
  if (cp < kMinForLength[len] || cp > 0x10FFFF) return 0;  // overlong or out of range
  if (cp >= 0xD800 && cp <= 0xDFFF) return 0;              // surrogates are not characters
  return len;
}

// Length of the valid UTF-8 sequence at text[i] whose code point XML allows, or 0.
size_t XmlCharLength(const std::string& text, size_t i) {
  char32_t cp = 0;
  const size_t len = Utf8Length(text, i, cp);
  if (len == 0) return 0;
  if (cp < 0x20 && cp != '\t' && cp != '\n' && cp != '\r') return 0;
  if (cp == 0xFFFE || cp == 0xFFFF) return 0;
  return len;
}

}  // namespace

std::string XmlEscapeText(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    char c = text[i];
    if (c == '&') {
      out += "&amp;";
    } else if (c == '<') {
      out += "&lt;";
    } else if (c == '>') {
      out += "&gt;";
    } else if (size_t len = XmlCharLength(text, i); len > 0) {
      out.append(text, i, len);
      i += len;
      continue;
    } else {
      // Only one byte is skipped, so a forbidden character of three bytes, such as U+FFFE, yields
      // three replacements.
      out += kReplacement;
    }
    ++i;
  }
  return out;
}

std::string ValidUtf8(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    char32_t cp = 0;
    if (size_t len = Utf8Length(text, i, cp); len > 0) {
      out.append(text, i, len);
      i += len;
    } else {
      out += kReplacement;
      ++i;
    }
  }
  return out;
}

void AppendFixed(std::string& out, double value, int decimals) {
  // to_chars ignores the process locale, unlike printf's "%f". 400 characters hold any double.
  char buf[400];
  // The error code is not looked at, so decimals must stay small: a sign, 309 digits and the point
  // leave room for 89 decimals in the buffer.
  auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, decimals);
  out.append(buf, res.ptr);
}

std::string FormatFixed(double value, int decimals) {
  std::string out;
  AppendFixed(out, value, decimals);
  return out;
}

void AppendInteger(std::string& out, int64_t value) {
  char buf[24];
  auto res = std::to_chars(buf, buf + sizeof buf, value);
  out.append(buf, res.ptr);
}

bool AppendUtcIso8601(std::string& out, int64_t utc) {
  const std::time_t t = static_cast<std::time_t>(utc);
  std::tm tm{};
  // The year must fit the four digits written below. Nothing has been appended yet, so a refusal
  // leaves out unchanged.
  if (!gmtime_r(&t, &tm) || tm.tm_year + 1900 < 0 || tm.tm_year + 1900 > 9999) return false;
  char buf[24];
  auto two = [](char* p, int v) {
    p[0] = static_cast<char>('0' + v / 10);
    p[1] = static_cast<char>('0' + v % 10);
  };
  const int year = tm.tm_year + 1900;
  two(buf, year / 100);
  two(buf + 2, year % 100);
  buf[4] = '-';
  two(buf + 5, tm.tm_mon + 1);
  buf[7] = '-';
  two(buf + 8, tm.tm_mday);
  buf[10] = 'T';
  two(buf + 11, tm.tm_hour);
  buf[13] = ':';
  two(buf + 14, tm.tm_min);
  buf[16] = ':';
  two(buf + 17, tm.tm_sec);
  buf[19] = 'Z';
  // buf has no terminating zero, hence the explicit length of 20.
  out.append(buf, 20);
  return true;
}
