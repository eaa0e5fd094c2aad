// SPDX-License-Identifier: GPL-3.0-or-later
// Text and number formatting shared by the track writers (KML, GPX, CSV): names made safe for
// XML and for UTF-8 readers, and numbers and times that read the same in every locale.
#pragma once

#include <cstdint>
#include <string>

// Text for XML element content: &, < and > escaped; characters XML does not allow and bytes
// that are not valid UTF-8 become U+FFFD.
std::string XmlEscapeText(const std::string& text);

// The text with every byte sequence that is not valid UTF-8 replaced by U+FFFD; valid
// characters, control characters included, are kept as they are.
std::string ValidUtf8(const std::string& text);

// value with exactly `decimals` digits after a "." whatever the process locale (printf's "%f"
// follows LC_NUMERIC and would write a decimal comma under many locales).
void AppendFixed(std::string& out, double value, int decimals);
std::string FormatFixed(double value, int decimals);
void AppendInteger(std::string& out, int64_t value);

// "YYYY-MM-DDThh:mm:ssZ" for seconds since 1970; false, and nothing appended, for a time the
// calendar cannot represent.
bool AppendUtcIso8601(std::string& out, int64_t utc);
