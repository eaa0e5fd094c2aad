// SPDX-License-Identifier: GPL-3.0-or-later
// Text written into other languages' string literals: JSON for tarvik-cli's output and the map
// page's statement batches, JavaScript literals for the map statements. The forms differ on
// purpose (a JSON reader wants every byte it can keep; a page script must never see a "<" that
// could close its script element, nor a line separator that ends an older literal), so each
// has its own function; what they share (reading UTF-8, the line separators, the escapes by
// number) is here once.
#pragma once

#include <cstddef>
#include <string>

// The length of the well-formed UTF-8 sequence (by its lead and continuation bytes) starting at
// text[i]: 1 for ASCII, 2 to 4 otherwise, 0 for a stray or cut-off byte.
size_t Utf8SequenceLength(const std::string& text, size_t i);

// True when every byte of text belongs to a sequence Utf8SequenceLength accepts.
bool IsUtf8(const std::string& text);

// A JSON string literal, quotes included; control characters (C0, DEL, C1) escaped as \u00xx
// and a byte that is not well-formed UTF-8 (a name in another encoding) as U+FFFD, so a line
// stays valid JSON.
std::string JsonString(const std::string& text);

// A JSON string literal that can also stand in a page script: the quote, backslash, control
// characters, "<" and the two Unicode line separators escaped; other bytes as they are.
void AppendScriptJsonString(std::string& out, const std::string& text);

// A JavaScript string literal in single quotes holding text exactly: quotes, backslashes, line
// breaks, control characters, "<", ">" and the two Unicode line separators are escaped.
std::string JsStringLiteral(const std::string& text);
