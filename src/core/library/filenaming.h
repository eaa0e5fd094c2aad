// SPDX-License-Identifier: GPL-3.0-or-later
// What the names of other cameras' recordings say: the channel (front, rear, interior), the
// recording mode (normal, event, parking, locked, manual) and the local date and time, read
// from one table of the naming families dash cameras use, plus the key that links the channels
// of one moment ("the same name but the channel token").
#pragma once

#include <cstdint>
#include <string>

enum class Channel : uint8_t { None, Front, Rear, Interior };
enum class RecordingMode : uint8_t { Normal, Event, Parking, Locked, Manual };

// "front", "rear", "interior"; nullptr for Channel::None.
const char* ChannelName(Channel channel);

// A wall-clock date and time as written in a name (local time, no zone).
struct NameDateTime {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
};

struct NameReading {
  Channel channel = Channel::None;
  RecordingMode mode = RecordingMode::Normal;
  bool hasTime = false;
  NameDateTime time;
  // The name without its channel token and extension, in upper case; empty when the name has no
  // channel token. Two recordings with the same key and different channels are one moment.
  std::string pairKey;
};

// Reads name (no folder) and the folders it lies in (subFolder: each level followed by "/").
// Channel tokens at the end of the name count only in names that carry a date and time, as
// every family with channels writes one; our own camera's FILE0001_A.MP4 has no channel.
NameReading ReadRecordingName(const std::string& subFolder, const std::string& name);

// The first date and time in the name: YYYY MM DD HH MM SS with at most one separator
// ("_", "-", " ", ".") between the parts, or YYMMDD_HHMMSS; years 2000-2099.
bool NameTime(const std::string& name, NameDateTime& out);

// True for the extensions cameras give their recordings: .MP4, .MOV, .3GP, .AVI in any case.
bool HasRecordingExtension(const std::string& name);

// True when the mode marks a recording the camera keeps (the event/lock flag of the lists).
inline bool IsKeptMode(RecordingMode mode) { return mode != RecordingMode::Normal; }
