// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/library/triptime.h"

#include <algorithm>
#include <cstdio>

#include "core/library/videomountmgr.h"

std::vector<TripSegment> TripSegments(const CVideoMountMgr& library, int group) {
  std::vector<TripSegment> out;
  const auto& groups = library.GetGroups();
  if (group < 0 || group >= static_cast<int>(groups.size())) return out;
  const CGroupListNode& trip = groups[group];
  const auto& files = library.GetFiles();
  int64_t offset = 0;
  for (int i = trip.iFirstFile; i < trip.iFirstFile + trip.nFiles && i < library.GetFileCount();
       ++i) {
    const int64_t length = files[i].info.uiDurationMs;
    out.push_back({i, offset, length});
    offset += length;
  }
  return out;
}

TripClock TripClockAt(const CVideoMountMgr& library, int index, int64_t ms) {
  TripClock clock;
  if (index < 0 || index >= library.GetFileCount() ||
      index >= static_cast<int>(library.GetNodes().size()))
    return clock;
  const CFileListNode& node = library.GetNodes()[index];
  const auto& groups = library.GetGroups();
  if (node.iGroup < 0 || node.iGroup >= static_cast<int>(groups.size())) return clock;
  const CGroupListNode& trip = groups[node.iGroup];
  const auto& files = library.GetFiles();
  clock.valid = true;
  clock.iGroup = node.iGroup;
  clock.nTripRecordings = trip.nFiles;
  clock.llRecordingLengthMs = files[index].info.uiDurationMs;
  clock.llRecordingMs = std::clamp<int64_t>(ms, 0, clock.llRecordingLengthMs);
  int64_t offset = 0;
  int64_t total = 0;
  for (int i = trip.iFirstFile; i < trip.iFirstFile + trip.nFiles && i < library.GetFileCount();
       ++i) {
    if (i < index) offset += files[i].info.uiDurationMs;
    total += files[i].info.uiDurationMs;
  }
  clock.llTripMs = offset + clock.llRecordingMs;
  clock.llTripLengthMs = total;
  if (files[index].llStartMs != kNoStartTime)
    clock.llFrameUtcMs = files[index].llStartMs + clock.llRecordingMs;
  return clock;
}

std::string SpanText(int64_t ms) {
  const long long s = std::max<int64_t>(0, ms) / 1000;
  char text[32];
  if (s < 3600)
    std::snprintf(text, sizeof text, "%lld:%02lld", s / 60, s % 60);
  else
    std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", s / 3600, s / 60 % 60, s % 60);
  return text;
}

std::string PositionOfLengthText(int64_t positionMs, int64_t lengthMs) {
  return SpanText(positionMs) + " / " + SpanText(lengthMs);
}
