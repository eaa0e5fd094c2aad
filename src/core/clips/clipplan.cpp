// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/clips/clipplan.h"

#include <algorithm>

#include "core/library/trackformat.h"
#include "core/recording/timeutil.h"

namespace {

char ChannelLetter(Channel channel) {
  switch (channel) {
    case Channel::Rear:
      return 'R';
    case Channel::Interior:
      return 'I';
    case Channel::Front:
    case Channel::None:
      break;
  }
  return 'F';
}

// The channels of the moment the clip is asked at, front first, as far as the request takes
// them; false with the reason in error when it asks for one the moment does not have.
bool PlanChannels(const _IMAGEFILES& file, ClipChannels wanted, std::vector<ClipChannel>& out,
                  std::string& error) {
  const bool paired = !file.vecChannels.empty();
  auto takes = [&](Channel channel) {
    switch (wanted) {
      case ClipChannels::All:
        return true;
      case ClipChannels::Front:
        // A single camera's only file is its front.
        return channel == Channel::Front || channel == Channel::None;
      case ClipChannels::Rear:
        return channel == Channel::Rear;
      case ClipChannels::Interior:
        return channel == Channel::Interior;
    }
    return false;
  };
  if (takes(file.channel))
    out.push_back({true, file.channel, paired ? ChannelLetter(file.channel) : '\0'});
  for (const ChannelFile& c : file.vecChannels)
    if (takes(c.channel)) out.push_back({false, c.channel, ChannelLetter(c.channel)});
  if (!out.empty()) return true;
  static const char* const kNames[] = {"", "front", "rear", "interior"};
  error = file.strFileName + " has no " + kNames[static_cast<int>(wanted)] + " channel";
  return false;
}

}  // namespace

std::string ChannelPath(const ClipPiece& piece, const ClipChannel& channel) {
  if (channel.bOwn) return piece.strPath;
  for (const ChannelFile& c : piece.file.vecChannels)
    if (c.channel == channel.channel)
      return JoinPath(JoinPath(piece.file.strRoot, c.strSubFolder), c.strFileName);
  return {};
}

ClipPlan PlanClip(const CVideoMountMgr& library, const ClipRequest& request) {
  ClipPlan plan;
  if (request.iRecording < 0 || request.iRecording >= library.GetFileCount()) {
    plan.error = "no such recording";
    return plan;
  }
  const CFileListNode& node = library.GetNodes()[request.iRecording];
  const CGroupListNode& trip = library.GetGroups()[node.iGroup];
  const auto& files = library.GetFiles();
  // A moment past the end of the recording's video (telemetry that runs on longer) is in no
  // clip of it: say so instead of writing one that does not show it.
  if (const int64_t length = files[request.iRecording].info.uiDurationMs; request.llMs > length) {
    plan.error = files[request.iRecording].strFileName + " is only " +
                 FormatFixed(length / 1000.0, 1) + " s long: the asked moment (" +
                 FormatFixed(request.llMs / 1000.0, 1) + " s) is past its end";
    return plan;
  }
  if (!PlanChannels(files[request.iRecording], request.channels, plan.channels, plan.error))
    return plan;
  // The trip's timeline: its recordings end to end.
  int64_t anchor = 0, tripLength = 0;
  for (int i = trip.iFirstFile; i < trip.iFirstFile + trip.nFiles; ++i) {
    if (i == request.iRecording) anchor = tripLength + std::max<int64_t>(0, request.llMs);
    tripLength += files[i].info.uiDurationMs;
  }
  const int64_t wantFrom = anchor - std::max<int64_t>(0, request.llBeforeMs);
  const int64_t wantTo = anchor + std::max<int64_t>(0, request.llAfterMs);
  const int64_t from = std::clamp<int64_t>(wantFrom, 0, tripLength);
  const int64_t to = std::clamp<int64_t>(wantTo, 0, tripLength);
  plan.bCutShort = from != wantFrom || to != wantTo;
  int64_t offset = 0;
  for (int i = trip.iFirstFile; i < trip.iFirstFile + trip.nFiles; ++i) {
    const int64_t length = files[i].info.uiDurationMs;
    const int64_t a = std::max(from, offset), b = std::min(to, offset + length);
    if (b > a) {
      if (i == request.iRecording ||
          (i < request.iRecording && anchor >= offset + length))  // the position is past it
        plan.iFocusPiece = plan.pieces.size();
      plan.pieces.push_back({i, library.GetFilePath(i), files[i], a - offset, b - offset, {}});
      plan.llDurationMs += b - a;
    }
    offset += length;
  }
  if (plan.pieces.empty()) {
    plan.error = to > from ? "nothing to cut: the recordings have no length"
                           : "nothing to cut: the clip would be empty";
    return plan;
  }
  // Every name takes the recording holding the asked moment: a knock in a locked recording
  // is found under that recording's name even when the clip begins in the one before it.
  const int named = plan.pieces[plan.iFocusPiece].iRecording;
  for (ClipPiece& piece : plan.pieces)
    piece.strBaseName = ClipBaseName(library, named, piece.iRecording, piece.llFromMs);
  plan.strBaseName = plan.pieces[0].strBaseName;
  plan.ok = true;
  return plan;
}

std::string ClipBaseName(const CVideoMountMgr& library, int named, int startRecording,
                         int64_t startMs) {
  const int count = library.GetFileCount();
  if (named < 0 || named >= count || startRecording < 0 || startRecording >= count) return {};
  std::string stem = library.GetFiles()[named].strFileName;
  if (const size_t dot = stem.rfind('.'); dot != std::string::npos && dot > 0) stem.resize(dot);
  if (const int64_t begin = library.GetFiles()[startRecording].info.tmBegin; begin != 0)
    stem += FormatLocalTime(begin + startMs / 1000, "_%Y_%m_%d_%H-%M-%S");
  return stem + "_CLIP";
}
