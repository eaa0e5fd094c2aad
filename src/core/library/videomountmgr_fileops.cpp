// SPDX-License-Identifier: GPL-3.0-or-later
// Delete, unlock and copy of the ticked trips, and the KML export of the current recording.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>

#include "core/library/fileoperations.h"
#include "core/library/kml.h"
#include "core/library/trackexport.h"
#include "core/library/trash.h"
#include "core/library/videomountmgr.h"
#include "core/recording/timeutil.h"
#include "core/settings/appsetting.h"
#include "core/trace.h"
#include "stringids.h"

namespace {

// A string-table text with its one "%s" replaced. The table texts are not used as printf
// formats, so a translation or a path with "%" in it cannot upset the formatting.
std::string FormatText(const std::string& text, const std::string& argument) {
  const size_t at = text.find("%s");
  if (at == std::string::npos) return text;
  return text.substr(0, at) + argument + text.substr(at + 2);
}

}  // namespace

namespace {

// True when path no longer exists; otherwise st describes the entry itself (not a link's target).
bool IsGone(const std::string& path, struct stat& st) {
  return ::lstat(path.c_str(), &st) != 0 && (errno == ENOENT || errno == ENOTDIR);
}

void AddFailure(std::string& list, const std::string& line) {
  if (!list.empty()) list += '\n';
  list += line;
}

}  // namespace

bool CVideoMountMgr::IsInsideRoot(int index) const {
  const _IMAGEFILES& file = m_vecFiles[index];
  return IsEntryInsideFolder(GetFilePath(index), file.strRoot);
}

std::vector<char> CVideoMountMgr::CheckedRecordings(int* count, int* locked) const {
  std::vector<char> picked(m_vecFiles.size(), 0);
  int n = 0, l = 0;
  for (const CGroupListNode& group : m_vecGroups) {
    if (!group.bChecked) continue;
    for (int i = group.iFirstFile; i < group.iFirstFile + group.nFiles; ++i) {
      picked[i] = 1;
      ++n;
      if (m_vecFiles[i].byFlags & (kFlagEvent | kFlagReadOnly)) ++l;
    }
  }
  if (count) *count = n;
  if (locked) *locked = l;
  return picked;
}

int CVideoMountMgr::RemoveRecordings(const std::vector<char>& picked, const RemoveStep& remove) {
  int removed = 0;
  bool currentRemoved = false;
  std::string failed;
  // Last to first, so that removing a recording never shifts an index still to be visited.
  for (int i = static_cast<int>(m_vecFiles.size()) - 1; i >= 0; --i) {
    if (i >= static_cast<int>(picked.size()) || !picked[i]) continue;
    // The other channels of the moment go first; while one of them stays, so does the moment,
    // listed with what is left of it.
    _IMAGEFILES& file = m_vecFiles[i];
    bool channelsGone = true;
    for (size_t c = file.vecChannels.size(); c-- > 0;) {
      const ChannelFile& channel = file.vecChannels[c];
      const std::string channelPath =
          JoinPath(JoinPath(file.strRoot, channel.strSubFolder), channel.strFileName);
      struct stat st {};
      const bool gone = IsGone(channelPath, st);
      if (!gone && !IsEntryInsideFolder(channelPath, file.strRoot)) {
        AddFailure(failed, channelPath + " " + LoadLangString(textid::kOutsideRootLeftAlone));
        channelsGone = false;
        continue;
      }
      const RemoveResult result = gone ? RemoveResult::Removed : remove(i, channelPath, st);
      if (result == RemoveResult::Removed) {
        file.vecChannels.erase(file.vecChannels.begin() + static_cast<long>(c));
        file.iTelemetryChannel = -1;
      } else {
        channelsGone = false;
        if (result == RemoveResult::Failed) AddFailure(failed, channelPath);
      }
    }
    if (!channelsGone) continue;
    const std::string path = GetFilePath(i);
    // Only the entry itself: for a link that is the link, and its target is not touched.
    struct stat st {};
    const bool gone = IsGone(path, st);
    // A folder link on the card may lead anywhere; what lies outside is not ours to delete.
    if (!gone && !IsInsideRoot(i)) {
      TRACE("File %s lies outside %s; not removed\n", path.c_str(), m_vecFiles[i].strRoot.c_str());
      AddFailure(failed, path + " " + LoadLangString(textid::kOutsideRootLeftAlone));
      continue;
    }
    // A file that vanished since the scan (or with its whole card) is as good as removed.
    const RemoveResult result = gone ? RemoveResult::Removed : remove(i, path, st);
    if (result == RemoveResult::Removed) {
      ++removed;
      m_vecFiles.erase(m_vecFiles.begin() + i);
      m_vecNodes.erase(m_vecNodes.begin() + i);
      if (i == m_iCurFile) currentRemoved = true;
      if (i < m_iCurFile) --m_iCurFile;
      if (i == m_iDataFile) m_iDataFile = -1;
      if (i < m_iDataFile) --m_iDataFile;
    } else if (result == RemoveResult::Failed) {
      AddFailure(failed, path);
    }
  }
  if (removed > 0) {
    m_vecGroups.clear();
    m_vecNodes.clear();
    if (m_pGroupList) m_pGroupList->DeleteAllItems();
    if (m_pFileList) m_pFileList->DeleteAllItems();
    RebuildGroups();
    if (currentRemoved) {
      ForgetCurrentFile();
    } else if (m_iCurFile >= 0) {
      SelectFile(m_iCurFile);
    }
  }
  if (!failed.empty())
    ShowMessage(FormatText(LoadLangString(textid::kDeleteFailed), failed), textid::kWarning,
                MsgBoxButtons::Ok, MsgBoxIcon::Warning);
  return removed;
}

CVideoMountMgr::RemoveResult CVideoMountMgr::DeleteForGood(const std::string& path,
                                                           const struct stat& st) {
  std::string error;
  const bool wasReadOnly = S_ISREG(st.st_mode) && !(st.st_mode & S_IWUSR);
  if (wasReadOnly) SetReadOnlyFile(path, false, error);
  if (::unlink(path.c_str()) == 0 || errno == ENOENT) return RemoveResult::Removed;
  TRACE("File %20s cannot be removed\n", path.c_str());
  // The recording stays, and so does its manual lock.
  if (wasReadOnly) SetReadOnlyFile(path, true, error);
  return RemoveResult::Failed;
}

int CVideoMountMgr::DeleteCheckedFiles() {
  if (!UpdateGroupChecks()) return 0;
  RemoveRecordings(CheckedRecordings(nullptr, nullptr),
                   [this](int, const std::string& path, const struct stat& st) {
                     return DeleteForGood(path, st);
                   });
  return 1;
}

int CVideoMountMgr::TrashCheckedFiles() {
  if (!UpdateGroupChecks()) return 0;
  int count = 0, locked = 0;
  std::vector<char> picked = CheckedRecordings(&count, &locked);
  if (ShowMessage(FormatText(LoadLangString(textid::kAskTrash), std::to_string(count)),
                  textid::kDeleteCaption, MsgBoxButtons::OkCancel,
                  MsgBoxIcon::Warning) != MsgBoxResult::Ok)
    return 1;
  if (locked > 0) {
    // Locked recordings are what the camera or the driver wanted kept: asked apart.
    const MsgBoxResult answer =
        ShowMessage(FormatText(LoadLangString(textid::kAskTrashLocked), std::to_string(locked)),
                    textid::kDeleteCaption, MsgBoxButtons::YesNoCancel, MsgBoxIcon::Warning);
    if (answer == MsgBoxResult::Cancel) return 1;
    if (answer == MsgBoxResult::No)
      for (size_t i = 0; i < picked.size(); ++i)
        if (picked[i] && (m_vecFiles[i].byFlags & (kFlagEvent | kFlagReadOnly))) picked[i] = 0;
  }

  std::vector<std::string> untrashable;
  std::string reason;
  RemoveRecordings(picked, [&](int, const std::string& path, const struct stat&) {
    std::string error;
    if (MoveToTrash(path, error)) return RemoveResult::Removed;
    untrashable.push_back(path);
    if (reason.empty()) reason = error;
    return RemoveResult::Kept;
  });
  if (untrashable.empty()) return 1;

  // No trash on that medium (read-only, or no room for the trash folder): deleting for good is
  // the user's choice, made knowing it cannot be undone.
  const std::string question = FormatText(
      FormatText(LoadLangString(textid::kAskDeleteForGood), std::to_string(untrashable.size())),
      reason);
  if (ShowMessage(question, textid::kDeleteCaption, MsgBoxButtons::OkCancel, MsgBoxIcon::Warning) !=
      MsgBoxResult::Ok)
    return 1;
  std::vector<char> again(m_vecFiles.size(), 0);
  for (size_t i = 0; i < m_vecFiles.size(); ++i) {
    std::vector<std::string> paths = GetChannelPaths(static_cast<int>(i));
    paths.push_back(GetFilePath(static_cast<int>(i)));
    for (const std::string& path : paths)
      if (std::find(untrashable.begin(), untrashable.end(), path) != untrashable.end())
        again[i] = 1;
  }
  RemoveRecordings(again, [this](int, const std::string& path, const struct stat& st) {
    return DeleteForGood(path, st);
  });
  return 1;
}

void CVideoMountMgr::ForgetCurrentFile() {
  // Nothing may go on showing, or exporting, the telemetry of a recording that is gone.
  m_iCurFile = -1;
  m_iCurGroup = -1;
  m_iDataFile = -1;
  m_vecGpsInfo.clear();
  m_vecGSensorData.clear();
  TellTelemetry(TelemetryNotice::Kind::Forgotten);
}

int CVideoMountMgr::UnlockCheckedFilesAsked() {
  if (!UpdateGroupChecks()) return 0;
  int locked = 0;
  const std::vector<char> picked = CheckedRecordings(nullptr, &locked);
  int firstTicked = -1;
  for (size_t g = 0; g < m_vecGroups.size() && firstTicked < 0; ++g)
    if (m_vecGroups[g].bChecked) firstTicked = static_cast<int>(g);
  if (locked == 0) {
    ShowMessage(LoadLangString(textid::kNothingLocked), textid::kUnlockFiles, MsgBoxButtons::Ok,
                MsgBoxIcon::None);
    return 1;
  }
  if (ShowMessage(FormatText(LoadLangString(textid::kAskUnlock), std::to_string(locked)),
                  textid::kUnlockFiles, MsgBoxButtons::OkCancel,
                  MsgBoxIcon::Warning) != MsgBoxResult::Ok)
    return 1;
  UnlockCheckedFiles();
  int still = 0;
  for (size_t i = 0; i < picked.size() && i < m_vecFiles.size(); ++i)
    if (picked[i] && (m_vecFiles[i].byFlags & (kFlagEvent | kFlagReadOnly))) ++still;
  // The refilled list shows the trip that was unlocked, not its top.
  if (m_pGroupList) m_pGroupList->EnsureVisible(firstTicked);
  ShowMessage(FormatText(LoadLangString(textid::kUnlocked), std::to_string(locked - still)),
              textid::kUnlockFiles, MsgBoxButtons::Ok, MsgBoxIcon::None);
  return 1;
}

int CVideoMountMgr::UnlockCheckedFiles() {
  if (!UpdateGroupChecks()) return 0;
  std::string failed;
  for (CGroupListNode& group : m_vecGroups) {
    if (!group.bChecked) continue;
    uint8_t stillLocked = 0;
    for (int i = group.iFirstFile; i < group.iFirstFile + group.nFiles; ++i) {
      _IMAGEFILES& file = m_vecFiles[i];
      const std::string path = GetFilePath(i);
      struct stat st {};
      if (!IsGone(path, st) && !IsInsideRoot(i)) {
        TRACE("File %s lies outside %s; not unlocked\n", path.c_str(), file.strRoot.c_str());
        AddFailure(failed, path + " " + LoadLangString(textid::kOutsideRootLeftAlone));
        stillLocked |= file.byFlags;
        continue;
      }
      std::string error;
      bool ok = true;
      if (file.byFlags & kFlagReadOnly) {
        if (SetReadOnlyFile(path, false, error)) {
          file.byFlags &= ~kFlagReadOnly;
        } else {
          TRACE("Change file attribute error - %s \n", path.c_str());
          ok = false;
        }
      }
      for (ChannelFile& channel : file.vecChannels) {
        if (!(channel.byFlags & kFlagReadOnly)) continue;
        const std::string channelPath =
            JoinPath(JoinPath(file.strRoot, channel.strSubFolder), channel.strFileName);
        if (!IsEntryInsideFolder(channelPath, file.strRoot)) {
          AddFailure(failed, channelPath + " " + LoadLangString(textid::kOutsideRootLeftAlone));
        } else if (SetReadOnlyFile(channelPath, false, error)) {
          channel.byFlags &= ~kFlagReadOnly;
        } else {
          AddFailure(failed, channelPath);
        }
      }
      // Manual locks of the channels decide the row's padlock together with its own.
      if (!(file.byFlags & kFlagReadOnly)) {
        for (const ChannelFile& channel : file.vecChannels)
          file.byFlags |= channel.byFlags & kFlagReadOnly;
      }
      if ((file.byFlags & kFlagEvent) && file.bFamilyMark) {
        // Another camera's mark lies in the folder or the name's mode; guessing a new name
        // could clash with the camera's own, so the recording stays locked and is reported.
        TRACE("File %s is kept by its camera's mark\n", path.c_str());
        ok = false;
      } else if (file.byFlags & kFlagEvent) {
        std::string newName = file.strFileName;
        newName[3] = '_';
        const std::string folder = JoinPath(file.strRoot, file.strSubFolder);
        const std::string newPath = JoinPath(folder, newName);
        // Never over an existing file: that file is a recording too.
        if (RenameNoReplace(path, newPath, error)) {
          file.strFileName = newName;
          file.byFlags &= ~kFlagEvent;
        } else {
          TRACE("Rename faile %s -> %s \n", path.c_str(), newPath.c_str());
          ok = false;
        }
      }
      if (!ok) AddFailure(failed, path);
      stillLocked |= file.byFlags;
    }
    // A recording that could not be unlocked keeps its padlock in the group row as well.
    group.byFlags = stillLocked;
  }
  if (m_pGroupList) m_pGroupList->DeleteAllItems();
  if (m_pFileList) m_pFileList->DeleteAllItems();
  FillLists();
  if (!failed.empty())
    ShowMessage(FormatText(LoadLangString(textid::kUnlockFailed), failed), textid::kWarning,
                MsgBoxButtons::Ok, MsgBoxIcon::Warning);
  return 1;
}

int CVideoMountMgr::PlanCopy(const std::string& destination, CopyPlan& plan) {
  if (!UpdateGroupChecks()) return 0;
  plan = CopyPlan{destination, {}};
  for (const CGroupListNode& group : m_vecGroups) {
    if (!group.bChecked) continue;
    for (int i = group.iFirstFile; i < group.iFirstFile + group.nFiles; ++i) {
      const _IMAGEFILES& file = m_vecFiles[i];
      // The recording, then the other channels of its moment.
      std::vector<std::pair<std::string, std::string>> parts = {
          {file.strSubFolder, file.strFileName}};
      for (const ChannelFile& channel : file.vecChannels)
        parts.emplace_back(channel.strSubFolder, channel.strFileName);
      for (const auto& [subFolder, name] : parts) {
        CopyJob job;
        job.source = JoinPath(JoinPath(file.strRoot, subFolder), name);
        job.target = JoinPath(JoinPath(destination, subFolder), name);
        // Every question before the copy starts: the copy then runs without the user.
        if (FileExists(job.target)) {
          job.keep = ShowMessage(FormatText(LoadLangString(textid::kOverwriteQuestion), job.target),
                                 textid::kOverwriteCaption, MsgBoxButtons::OkCancel,
                                 MsgBoxIcon::None) != MsgBoxResult::Ok;
        }
        plan.jobs.push_back(std::move(job));
      }
    }
  }
  return 1;
}

void CVideoMountMgr::FinishCopy(const CopyOutcome& outcome) {
  if (m_pMainWnd) m_pMainWnd->ShowProgress(0, false);
  std::string failed;
  for (const CopyFailure& failure : outcome.failures)
    AddFailure(failed, failure.source + " (" + failure.reason + ")");
  if (!failed.empty())
    ShowMessage(FormatText(LoadLangString(textid::kCopyFailed), failed), textid::kWarning,
                MsgBoxButtons::Ok, MsgBoxIcon::Warning);
}

int CVideoMountMgr::CopyCheckedFiles(const std::string& destination) {
  CopyPlan plan;
  if (!PlanCopy(destination, plan)) return 0;
  if (m_pMainWnd) m_pMainWnd->ShowProgress(0, true);
  const CopyOutcome outcome = RunCopyPlan(plan, nullptr, [this](int percent) {
    if (m_pMainWnd) m_pMainWnd->ShowProgress(percent, true);
  });
  FinishCopy(outcome);
  return 1;
}

int CVideoMountMgr::SaveKml(const std::string& folder, std::string& path) {
  const int current = GetCurrentFile();
  if (current < 0) return 0;
  const _IMAGEFILES& file = m_vecFiles[current];
  const std::string& name = file.strFileName;
  const std::string stem = name.size() > 4 ? name.substr(0, name.size() - 4) : name;
  const std::string target = JoinPath(
      folder,
      ExportFileName(stem, FormatLocalTime(file.info.tmBegin, "_%Y_%m_%d_%H-%M-%S") + ".KML"));

  // The loaded telemetry is used only when it is this recording's; otherwise (another
  // recording was selected without being loaded) the track is read from the file.
  std::string error;
  std::vector<TelemetryFix> readFixes;
  if (m_iDataFile != current && !ReadGpsFixes(current, readFixes, error)) {
    TRACE("SaveKml: %s cannot be read: %s\n", GetFilePath(current).c_str(), error.c_str());
    return 0;
  }
  const std::vector<TelemetryFix>& fixes = m_iDataFile == current ? m_vecGpsInfo : readFixes;

  // Written under a temporary name and renamed into place when complete, so a failed export
  // leaves no cut-off document and keeps an earlier export of the same recording.
  const std::string temp = CreateTempFileBeside(target, error);
  CKml kml;
  if (temp.empty() || !kml.Open(temp)) {
    if (temp.empty()) {
      TRACE("CKml::Open file  %s error!:", target.c_str());
      TRACE("%.1024s", error.c_str());
    }
    if (!temp.empty()) ::unlink(temp.c_str());
    return 0;
  }
  std::string description(1, '"');
  description += JoinPath(file.strSubFolder, name);
  description += '"';
  description += FormatLocalTime(file.info.tmBegin, " %Y/%m/%d %H:%M:%S");
  bool ok = kml.WriteHeader(name, "", description);
  for (const TelemetryFix& fix : fixes) {
    if (!ok) break;
    if (fix.valid && std::isfinite(fix.latitude) && std::isfinite(fix.longitude))
      ok = kml.WritePoint(fix.latitude, fix.longitude,
                          std::isfinite(fix.altitudeM) ? static_cast<int>(fix.altitudeM) : 0);
  }
  ok = kml.WriteEnd() && ok;
  if (!ok || !CommitTempFile(temp, target, error)) {
    TRACE("SaveKml: %s could not be written\n", target.c_str());
    ::unlink(temp.c_str());
    return 0;
  }
  path = target;
  return 1;
}
