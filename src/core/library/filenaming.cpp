// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/library/filenaming.h"

#include <cstring>

#include "core/recording/timeutil.h"

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }
std::string UpperCase(std::string s) {
  for (char& c : s) c = Upper(c);
  return s;
}

// What may stand right before a channel token.
enum Before : uint8_t {
  kAfterDigit = 1,      // 0001F, 0001PF
  kAfterSeparator = 2,  // _F, -R, _NF, _FH
};

// Tokens at the end of the name (upper case) and what they say.
struct TailToken {
  const char* text;
  Channel channel;
  RecordingMode mode;
  uint8_t before;
};
constexpr TailToken kTailTokens[] = {
    {"F", Channel::Front, RecordingMode::Normal, kAfterDigit | kAfterSeparator},
    {"R", Channel::Rear, RecordingMode::Normal, kAfterDigit | kAfterSeparator},
    {"I", Channel::Interior, RecordingMode::Normal, kAfterDigit | kAfterSeparator},
    {"FH", Channel::Front, RecordingMode::Normal, kAfterDigit | kAfterSeparator},
    {"RH", Channel::Rear, RecordingMode::Normal, kAfterDigit | kAfterSeparator},
    {"NF", Channel::Front, RecordingMode::Normal, kAfterDigit | kAfterSeparator},
    {"NR", Channel::Rear, RecordingMode::Normal, kAfterDigit | kAfterSeparator},
    {"NI", Channel::Interior, RecordingMode::Normal, kAfterDigit | kAfterSeparator},
    {"EF", Channel::Front, RecordingMode::Event, kAfterDigit | kAfterSeparator},
    {"ER", Channel::Rear, RecordingMode::Event, kAfterDigit | kAfterSeparator},
    {"EI", Channel::Interior, RecordingMode::Event, kAfterDigit | kAfterSeparator},
    {"PF", Channel::Front, RecordingMode::Parking, kAfterDigit | kAfterSeparator},
    {"PR", Channel::Rear, RecordingMode::Parking, kAfterDigit | kAfterSeparator},
    {"PI", Channel::Interior, RecordingMode::Parking, kAfterDigit | kAfterSeparator},
    {"MF", Channel::Front, RecordingMode::Manual, kAfterDigit | kAfterSeparator},
    {"MR", Channel::Rear, RecordingMode::Manual, kAfterDigit | kAfterSeparator},
    {"MI", Channel::Interior, RecordingMode::Manual, kAfterDigit | kAfterSeparator},
    // Letters for the channels only after a separator: a letter glued to digits is a counter.
    {"A", Channel::Front, RecordingMode::Normal, kAfterSeparator},
    {"B", Channel::Rear, RecordingMode::Normal, kAfterSeparator},
    {"C", Channel::Interior, RecordingMode::Normal, kAfterSeparator},
    {"FRONT", Channel::Front, RecordingMode::Normal, kAfterSeparator},
    {"BACK", Channel::Rear, RecordingMode::Normal, kAfterSeparator},
    {"REAR", Channel::Rear, RecordingMode::Normal, kAfterSeparator},
    {"INSIDE", Channel::Interior, RecordingMode::Normal, kAfterSeparator},
};

// The letters that open a name, before its first digit or separator (NO2026..., EVT_2026...).
struct Mark {
  const char* text;
  RecordingMode mode;
};
constexpr Mark kPrefixMarks[] = {
    {"NO", RecordingMode::Normal},       {"REC", RecordingMode::Normal},
    {"EV", RecordingMode::Event},        {"EVT", RecordingMode::Event},
    {"EVENT", RecordingMode::Event},     {"EMER", RecordingMode::Event},
    {"PA", RecordingMode::Parking},      {"PAK", RecordingMode::Parking},
    {"PARK", RecordingMode::Parking},    {"PARKING", RecordingMode::Parking},
    {"MOT", RecordingMode::Parking},     {"MAN", RecordingMode::Manual},
    {"LOCK", RecordingMode::Locked},     {"RO", RecordingMode::Locked},
    {"PROTECTED", RecordingMode::Locked}};

// Folder names (upper case) that mark a mode or a channel.
struct FolderMark {
  const char* text;
  RecordingMode mode;
  Channel channel;
};
constexpr FolderMark kFolderMarks[] = {
    {"MOVIE", RecordingMode::Normal, Channel::None},
    {"NORMAL", RecordingMode::Normal, Channel::None},
    {"CONT_REC", RecordingMode::Normal, Channel::None},
    {"RO", RecordingMode::Locked, Channel::None},
    {"PROTECTED", RecordingMode::Locked, Channel::None},
    {"LOCK", RecordingMode::Locked, Channel::None},
    {"LOCKED", RecordingMode::Locked, Channel::None},
    {"EVENT", RecordingMode::Event, Channel::None},
    {"EVT", RecordingMode::Event, Channel::None},
    {"EVT_REC", RecordingMode::Event, Channel::None},
    {"EMERGENCY", RecordingMode::Event, Channel::None},
    {"SOS", RecordingMode::Event, Channel::None},
    {"MANUAL", RecordingMode::Manual, Channel::None},
    {"MANUAL_REC", RecordingMode::Manual, Channel::None},
    {"PARKING", RecordingMode::Parking, Channel::None},
    {"PARKING_REC", RecordingMode::Parking, Channel::None},
    {"PARK", RecordingMode::Parking, Channel::None},
    {"FRONT", RecordingMode::Normal, Channel::Front},
    {"REAR", RecordingMode::Normal, Channel::Rear},
    {"BACK", RecordingMode::Normal, Channel::Rear},
    {"INTERIOR", RecordingMode::Normal, Channel::Interior},
    {"INSIDE", RecordingMode::Normal, Channel::Interior},
};

bool IsSeparator(char c) { return c == '_' || c == '-' || c == ' ' || c == '.'; }

// Reads fixed-width digit fields from s at pos, with an optional separator before every field
// but the first (optionalSeparators) or a required one before the field at requiredAt.
bool ReadFields(const std::string& s, size_t pos, const int* widths, int count,
                bool optionalSeparators, int requiredAt, int* values) {
  for (int f = 0; f < count; ++f) {
    if (f > 0 && pos < s.size() && IsSeparator(s[pos]) && (optionalSeparators || f == requiredAt))
      ++pos;
    else if (f == requiredAt)
      return false;
    int value = 0;
    for (int i = 0; i < widths[f]; ++i, ++pos) {
      if (pos >= s.size() || !IsDigit(s[pos])) return false;
      value = value * 10 + (s[pos] - '0');
    }
    values[f] = value;
  }
  return pos >= s.size() || !IsDigit(s[pos]);
}

bool Plausible(const NameDateTime& t) {
  return t.year >= 2000 && t.year <= 2099 &&
         IsValidDateTime(t.year, t.month, t.day, t.hour, t.minute, t.second);
}

std::string Stem(const std::string& name) {
  const size_t dot = name.rfind('.');
  return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

}  // namespace

const char* ChannelName(Channel channel) {
  switch (channel) {
    case Channel::Front:
      return "front";
    case Channel::Rear:
      return "rear";
    case Channel::Interior:
      return "interior";
    case Channel::None:
      break;
  }
  return nullptr;
}

bool NameTime(const std::string& name, NameDateTime& out) {
  static constexpr int kLong[] = {4, 2, 2, 2, 2, 2};
  static constexpr int kShort[] = {2, 2, 2, 2, 2, 2};
  for (size_t i = 0; i < name.size(); ++i) {
    if (!IsDigit(name[i]) || (i > 0 && IsDigit(name[i - 1]))) continue;
    int v[6];
    int century = 0;
    if (!ReadFields(name, i, kLong, 6, true, -1, v)) {
      if (!ReadFields(name, i, kShort, 6, false, 3, v)) continue;
      century = 2000;
    }
    {
      const NameDateTime t{century + v[0], v[1], v[2], v[3], v[4], v[5]};
      if (Plausible(t)) {
        out = t;
        return true;
      }
    }
  }
  return false;
}

bool HasRecordingExtension(const std::string& name) {
  if (name.size() < 5) return false;
  const std::string ext = UpperCase(name.substr(name.size() - 4));
  return ext == ".MP4" || ext == ".MOV" || ext == ".3GP" || ext == ".AVI";
}

NameReading ReadRecordingName(const std::string& subFolder, const std::string& name) {
  NameReading r;
  const std::string stem = Stem(name);
  r.hasTime = NameTime(stem, r.time);
  if (!r.hasTime) return r;
  const std::string upper = UpperCase(stem);

  // The whole run of letters that ends the name is the token ("_NF" is N + F, never the F of
  // a word), and it must stand after what its family writes before it.
  size_t letters = 0;
  while (letters < upper.size() && IsLetter(upper[upper.size() - 1 - letters])) ++letters;
  if (letters > 0 && letters < upper.size()) {
    const size_t at = upper.size() - letters;
    const char before = upper[at - 1];
    const uint8_t kind = IsDigit(before) ? kAfterDigit : IsSeparator(before) ? kAfterSeparator : 0;
    for (const TailToken& t : kTailTokens) {
      if (!(t.before & kind) || upper.compare(at, std::string::npos, t.text) != 0) continue;
      r.channel = t.channel;
      r.mode = t.mode;
      // A mode letter before the channel stays in the key, so that a parking front never
      // pairs with a normal rear of the same second.
      const bool modeLetter = letters == 2 && std::strchr("NEPM", t.text[0]) != nullptr;
      r.pairKey = upper.substr(0, upper.size() - (modeLetter ? 1 : letters));
      break;
    }
  }

  size_t lead = 0;
  while (lead < upper.size() && IsLetter(upper[lead])) ++lead;
  if (lead > 0 && lead < upper.size()) {
    const std::string prefix = upper.substr(0, lead);
    for (const Mark& m : kPrefixMarks)
      if (prefix == m.text && r.mode == RecordingMode::Normal) r.mode = m.mode;
  }

  Channel folderChannel = Channel::None;
  size_t start = 0;
  while (start < subFolder.size()) {
    size_t end = subFolder.find('/', start);
    if (end == std::string::npos) end = subFolder.size();
    const std::string part = UpperCase(subFolder.substr(start, end - start));
    for (const FolderMark& m : kFolderMarks) {
      if (part != m.text) continue;
      if (r.mode == RecordingMode::Normal) r.mode = m.mode;
      if (m.channel != Channel::None) folderChannel = m.channel;
    }
    start = end + 1;
  }
  if (r.channel == Channel::None && folderChannel != Channel::None) {
    r.channel = folderChannel;
    r.pairKey = upper;
  }
  return r;
}
