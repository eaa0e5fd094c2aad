// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/escaping.h"

#include <cstdio>

namespace {

// char may be signed, and a byte such as 0xE2 would then compare as negative.
unsigned char Byte(const std::string& text, size_t i) { return static_cast<unsigned char>(text[i]); }

bool IsControl(unsigned char c) { return c < 0x20 || c == 0x7f; }

// U+2028 or U+2029 (E2 80 A8 / E2 80 A9) at text[i]: they end a line inside older JavaScript
// string literals. Returns the escape, or nullptr.
const char* LineSeparatorEscape(const std::string& text, size_t i) {
  // The size is tested before the later bytes are read, so a sequence cut off by the end is no
  // separator.
  if (Byte(text, i) != 0xE2 || i + 2 >= text.size() || Byte(text, i + 1) != 0x80) return nullptr;
  if (Byte(text, i + 2) == 0xA8) return "\\u2028";
  if (Byte(text, i + 2) == 0xA9) return "\\u2029";
  return nullptr;
}

// A byte escaped by its number in the given printf form ("\\u%04x", "\\x%02X").
void AppendNumbered(std::string& out, const char* format, unsigned char c) {
  char buf[8];
  std::snprintf(buf, sizeof buf, format, c);
  out += buf;
}

// The escapes JSON and JavaScript write alike; false for any other byte.
bool AppendNamedEscape(std::string& out, unsigned char c) {
  switch (c) {
    case '"':
      out += "\\\"";
      return true;
    case '\\':
      out += "\\\\";
      return true;
    case '\n':
      out += "\\n";
      return true;
    case '\r':
      out += "\\r";
      return true;
    case '\t':
      out += "\\t";
      return true;
    default:
      return false;
  }
}

}  // namespace

size_t Utf8SequenceLength(const std::string& text, size_t i) {
  const unsigned char c = Byte(text, i);
  if (c < 0x80) return 1;
  // The lead byte's top bits give the length: 0xC3 >> 5 is 6, so 2 bytes; a continuation byte such
  // as 0x85 fits no pattern and gives 0.
  const size_t len = (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
  if (len == 0 || i + len > text.size()) return 0;
  for (size_t k = 1; k < len; ++k)
    if ((Byte(text, i + k) & 0xC0) != 0x80) return 0;
  return len;
}

bool IsUtf8(const std::string& text) {
  for (size_t i = 0; i < text.size();) {
    const size_t len = Utf8SequenceLength(text, i);
    if (len == 0) return false;
    i += len;
  }
  return true;
}

std::string JsonString(const std::string& text) {
  std::string out = "\"";
  for (size_t i = 0; i < text.size(); ++i) {
    const unsigned char c = Byte(text, i);
    if (AppendNamedEscape(out, c)) continue;
    if (IsControl(c)) {
      AppendNumbered(out, "\\u%04x", c);
    } else if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (const size_t len = Utf8SequenceLength(text, i); len == 0) {
      out += "\\ufffd";
    } else if (c == 0xC2 && Byte(text, i + 1) < 0xA0) {
      // U+0080..U+009F: controls a terminal may obey when the JSON is shown raw.
      AppendNumbered(out, "\\u%04x", Byte(text, i + 1));
      ++i;
    } else {
      out.append(text, i, len);
      i += len - 1;
    }
  }
  return out + "\"";
}

void AppendScriptJsonString(std::string& out, const std::string& text) {
  out += '"';
  for (size_t i = 0; i < text.size(); ++i) {
    const unsigned char c = Byte(text, i);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (IsControl(c) || c == '<') {
      AppendNumbered(out, "\\u%04X", c);
    } else if (const char* separator = LineSeparatorEscape(text, i)) {
      out += separator;
      i += 2;
    } else {
      out += static_cast<char>(c);
    }
  }
  out += '"';
}

std::string JsStringLiteral(const std::string& text) {
  std::string out = "'";
  out.reserve(text.size() + 2);
  for (size_t i = 0; i < text.size(); ++i) {
    const unsigned char c = Byte(text, i);
    // Also puts a backslash before a double quote, which a single-quoted literal reads back as the
    // plain quote.
    if (AppendNamedEscape(out, c)) continue;
    if (c == '\'') {
      out += "\\'";
    } else if (c == '<') {
      out += "\\x3C";
    } else if (c == '>') {
      out += "\\x3E";
    } else if (IsControl(c)) {
      AppendNumbered(out, "\\x%02X", c);
    } else if (const char* separator = LineSeparatorEscape(text, i)) {
      out += separator;
      i += 2;
    } else {
      out += static_cast<char>(c);
    }
  }
  out += '\'';
  return out;
}
