#include "core/clips/clipplan.h"

#include <algorithm>

#include "core/library/trackformat.h"
#include "core/recording/timeutil.h"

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
      plan.pieces.push_back({i, library.GetFilePath(i), files[i], a - offset, b - offset,
                             ClipBaseName(library, i, a - offset)});
      plan.llDurationMs += b - a;
    }
    offset += length;
  }
  if (plan.pieces.empty()) {
    plan.error = to > from ? "nothing to cut: the recordings have no length"
                           : "nothing to cut: the clip would be empty";
    return plan;
  }
  plan.strBaseName = plan.pieces[0].strBaseName;
  plan.ok = true;
  return plan;
}

std::string ClipBaseName(const CVideoMountMgr& library, int recording, int64_t startMs) {
  if (recording < 0 || recording >= library.GetFileCount()) return {};
  const _IMAGEFILES& file = library.GetFiles()[recording];
  std::string stem = file.strFileName;
  if (const size_t dot = stem.rfind('.'); dot != std::string::npos && dot > 0) stem.resize(dot);
  if (file.info.tmBegin != 0)
    stem += FormatLocalTime(file.info.tmBegin + startMs / 1000, "_%Y_%m_%d_%H-%M-%S");
  return stem + "_CLIP";
}
