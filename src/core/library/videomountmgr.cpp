// SPDX-License-Identifier: GPL-3.0-or-later
// The library model: opening a folder tree or a file, the naming rule, sorting, grouping into
// trips, filling the two lists and the current recording.
#include "core/library/videomountmgr.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cinttypes>
#include <cstring>
#include <ctime>
#include <tuple>

#include "core/library/channelpairing.h"
#include "core/recording/resolutiondef.h"
#include "core/recording/tarvikvideoparser.h"
#include "core/recording/telemetryreaders.h"
#include "core/recording/timeutil.h"
#include "core/settings/appsetting.h"
#include "core/trace.h"
#include "stringids.h"

namespace {

enum class Container { Unknown, Iso, Riff };

// What the scan learns of one file: whether it opens, what container it holds and, for a
// readable recording, what the reader found and the times the start rules need.
struct FileProbe {
  bool opened = false;
  int error = 0;  // errno when not opened
  uint64_t size = 0;
  int64_t modified = 0;  // s since 1970
  Container container = Container::Unknown;
  bool readable = false;          // the picture and the length were read
  std::string telemetry;          // the layout of its telemetry ("none": it has none)
  bool telemetryDamaged = false;  // the reader refused the telemetry it found
  VideoFileInfo info{};           // the reader's; no telemetry blocks when it refused them
  RecordingProbe read;            // what the readers found, for the start rules
};

bool HasTelemetry(const std::string& layout) { return !layout.empty() && layout != "none"; }

// Opens regular files only, so a FIFO or a device named like a recording is never waited on
// or read; then the readers' probe recognises the container by its content, reads the header
// walk, the camera's own layouts and the first timed fix of any other. A recording whose picture
// and length were read but whose camera telemetry the camera's reader refused plays without it.
FileProbe ProbeFile(const std::string& path) {
  FileProbe probe;
  // One open for the whole probe: it refuses what is not a regular file and gives the size.
  probe.read = ProbeRecording(path);
  const RecordingProbe& read = probe.read;
  if (!read.opened) {
    probe.error = read.openErrno;
    return probe;
  }
  probe.opened = true;
  probe.size = read.fileSize;
  probe.modified = read.modified;
  if (probe.size == 0) return probe;

  if (read.container == ContainerKind::IsoMedia) probe.container = Container::Iso;
  if (read.container == ContainerKind::Riff) probe.container = Container::Riff;
  probe.readable = !read.telemetry.empty();
  if (!probe.readable) return probe;
  probe.info = read.info;
  probe.telemetry = read.telemetry;
  if (read.telemetry == "camera" && read.cameraResult != 0) {
    probe.telemetryDamaged = true;
    probe.telemetry = "none";
    VideoFileInfo& info = probe.info;
    info.ullGpsOffset = info.ullGsensorOffset = 0;
    info.uiGpsSize = info.uiGsensorSize = info.uiGpsCount = 0;
  }
  return probe;
}

bool IsReadOnlyFile(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && !(st.st_mode & S_IWUSR);
}

// The start of a record from the chain of sources; info.tmBegin follows it.
void SetStartTime(_IMAGEFILES& file, const FileProbe& probe) {
  const StartTimeInputs in =
      StartTimeInputsOf(probe.readable ? &probe.read : nullptr, file.strFileName,
                        probe.opened ? probe.modified * 1000 : kNoStartTime,
                        static_cast<int64_t>(std::time(nullptr)) * 1000);
  const StartTime start = ChooseStartTime(in);
  file.llStartMs = start.ms;
  file.startSource = start.source;
  if (start.source == StartSource::None) {
    file.info.tmBegin = 0;
  } else {
    file.info.tmBegin = start.ms >= 0 ? start.ms / 1000 : -((-start.ms + 999) / 1000);
  }
}

// The channel, mode and the lock/event mark another camera family writes into the name.
void ApplyNameReading(_IMAGEFILES& file) {
  const NameReading reading = ReadRecordingName(file.strSubFolder, file.strFileName);
  file.channel = reading.channel;
  file.mode = reading.mode;
  if (IsKeptMode(reading.mode) && !(file.byFlags & kFlagEvent)) {
    file.byFlags |= kFlagEvent;
    file.bFamilyMark = true;
  }
}

}  // namespace

const char* DamageReasonText(DamageReason reason) {
  switch (reason) {
    case DamageReason::Empty:
      return "empty file";
    case DamageReason::NotARecording:
      return "not a recording";
    case DamageReason::CutShort:
      return "damaged or cut short";
    case DamageReason::Unreadable:
      return "cannot be read";
    case DamageReason::None:
      break;
  }
  return nullptr;
}

// Puts exactly one slash at the joint: "a" and "b", "a/" and "b", and "a/" and "/b" all give
// "a/b". An empty side returns the other unchanged, which also protects the back() and front()
// calls below.
std::string JoinPath(const std::string& folder, const std::string& name) {
  if (folder.empty()) return name;
  if (name.empty()) return folder;
  if (folder.back() == '/') return name.front() == '/' ? folder + name.substr(1) : folder + name;
  return name.front() == '/' ? folder + name : folder + "/" + name;
}

int CVideoMountMgr::Init(IGroupListCtrl* groupList, IFileListCtrl* fileList, IMainWnd* mainWnd) {
  m_iCurFile = -1;
  m_iDataFile = -1;
  m_iCurGroup = 0;
  m_vecGpsInfo.clear();
  m_vecGSensorData.clear();
  m_vecFiles.clear();
  m_vecGroups.clear();
  m_vecNodes.clear();
  m_pGroupList = groupList;
  m_pFileList = fileList;
  m_pMainWnd = mainWnd;
  return 1;
}

int CVideoMountMgr::SetProgressWnd(IScanCountDisplay* display) {
  m_pProgressWnd = display;
  return 1;
}

int CVideoMountMgr::Clear() {
  m_scanReport = ScanReport{};
  m_vecFiles.clear();
  m_vecGroups.clear();
  m_vecNodes.clear();
  m_iCurFile = -1;
  m_iDataFile = -1;
  if (m_pGroupList) m_pGroupList->DeleteAllItems();
  if (m_pFileList) m_pFileList->DeleteAllItems();
  TellTelemetry(TelemetryNotice::Kind::Cleared);
  return 1;
}

int CVideoMountMgr::Open(const std::string& path, const std::string& name) {
  Clear();
  try {
    if (name.empty()) {
      m_nScanCount = 0;
      FindFiles(path, &CVideoMountMgr::AddFolderEntry, this);
    } else {
      AddFile(path, name);
    }
  } catch (const CFindFilesError&) {
    TRACE("File is not exist\n");
    return 0;
  }
  if (!m_vecFiles.empty()) {
    PairChannelFiles();
    SortFiles();
    RebuildGroups();
  }
  return 1;
}

void CVideoMountMgr::AddFolderEntry(const std::string& root, const std::string& subFolder,
                                    const std::string& name, const FindData& entry, int isDirectory,
                                    void* library) {
  if (isDirectory) return;
  auto* self = static_cast<CVideoMountMgr*>(library);
  _IMAGEFILES file;
  ScanReport& report = self->m_scanReport;
  ++report.examined;
  const bool listed = self->ReadScannedFile(root, subFolder, name, file, &entry);
  if (!listed || file.IsDamaged()) {
    if (report.firstName.empty()) {
      report.firstName = subFolder + name;
      report.firstReason = listed ? file.damage : DamageReason::NotARecording;
    }
    ++(listed ? report.damaged : report.skipped);
  }
  if (listed) {
    TRACE(file.IsDamaged() ? "Damaged: %s\n" : "Parse OK \n", DamageReasonText(file.damage));
    self->m_vecFiles.push_back(std::move(file));
  }
  if (self->m_pProgressWnd) self->m_pProgressWnd->SetCount(self->m_nScanCount);
  ++self->m_nScanCount;
}

bool CVideoMountMgr::ReadScannedFile(const std::string& root, const std::string& subFolder,
                                     const std::string& name, _IMAGEFILES& file,
                                     const FindData* listed) {
  const std::string folder = JoinPath(root, subFolder);
  const std::string path = JoinPath(folder, name);
  bool event = false;
  bool readOnly = false;
  // A name with a recording's extension is listed even when the file turns out damaged;
  // anything else only when its content is a recording. Our camera's rule alone says nothing
  // of the kind: a clip's track "FILE0003_..._CLIP.GPX" follows it too.
  // The listing's status says whether the file is read-only; without it the file is asked.
  const bool cameraName =
      listed ? IsCameraFileName(name, event) : IsValidFileName(folder, name, event, readOnly);
  if (listed) readOnly = (listed->attributes & kAttrReadOnly) != 0;
  const bool recordingName = HasRecordingExtension(name);
  const FileProbe probe = ProbeFile(path);
  if (!probe.opened) {
    // FIFOs, devices, folders and links to nothing are no files of the card.
    if (probe.error != EACCES && probe.error != EPERM && probe.error != EIO) return false;
    if (!recordingName) return false;
    file.damage = DamageReason::Unreadable;
  } else if (probe.container == Container::Unknown && !recordingName) {
    return false;
  } else if (probe.size == 0) {
    file.damage = DamageReason::Empty;
  } else if (probe.container == Container::Unknown) {
    file.damage = DamageReason::NotARecording;
  } else if (!probe.readable) {
    file.damage = DamageReason::CutShort;
  }
  file.strRoot = root;
  file.strSubFolder = subFolder;
  file.strFileName = name;
  file.info = probe.info;
  file.strTelemetry = probe.telemetry;
  file.bTelemetryDamaged = probe.telemetryDamaged;
  if (cameraName && event) file.byFlags |= kFlagEvent;
  if (cameraName || listed ? readOnly : IsReadOnlyFile(path)) file.byFlags |= kFlagReadOnly;
  ApplyNameReading(file);
  if (file.IsDamaged()) {
    file.byFlags |= kFlagDamaged;
    file.info.ullFileSize = probe.size;
  }
  SetStartTime(file, probe);
  return true;
}

bool CVideoMountMgr::IsCameraFileName(const std::string& name, bool& event) {
  auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
  auto isNameChar = [&](char c) {
    return isDigit(c) || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == '-';
  };
  event = name.size() > 3 && name[3] == 'G';
  for (size_t i = 0; i < 4 && i < name.size(); ++i)
    if (!isNameChar(name[i])) return false;
  if (name.size() < 8) return false;
  for (size_t i = 4; i < 8; ++i)
    if (!isDigit(name[i])) return false;
  // The camera names its AVI recordings with exactly eight characters before the extension.
  if (name.size() != 12 && name.compare(name.size() - 4, 4, ".AVI") == 0) return false;
  return true;
}

bool CVideoMountMgr::IsValidFileName(const std::string& folder, const std::string& name,
                                     bool& event, bool& readOnly) {
  readOnly = false;
  if (!IsCameraFileName(name, event)) return false;
  struct stat st {};
  readOnly = ::stat(JoinPath(folder, name).c_str(), &st) == 0 && !(st.st_mode & S_IWUSR);
  return true;
}

int CVideoMountMgr::AddFile(const std::string& folder, const std::string& name) {
  _IMAGEFILES file;
  file.strRoot = folder;
  file.strFileName = name;
  const std::string path = JoinPath(folder, name);
  if (!FileExists(path)) throw CFindFilesError{};

  if (name.size() >= 4 && name[3] == 'G') file.byFlags |= kFlagEvent;
  const FileProbe probe = ProbeFile(path);
  if (!probe.readable) {
    if (m_pMainWnd)
      ShowMessage(LoadLangString(textid::kNoGpsCannotPlay), textid::kWarning, MsgBoxButtons::Ok,
                  MsgBoxIcon::None);
    return 0;
  }
  TRACE("Parse OK \n");
  file.info = probe.info;
  file.strTelemetry = probe.telemetry;
  file.bTelemetryDamaged = probe.telemetryDamaged;
  if (IsReadOnlyFile(path)) file.byFlags |= kFlagReadOnly;
  ApplyNameReading(file);
  SetStartTime(file, probe);
  m_vecFiles.push_back(std::move(file));
  return 1;
}

// Grouping compares only neighbours, so the start time has to be the leading key and sorting must
// come before RebuildGroups.
void CVideoMountMgr::SortFiles() {
  // Equal start times are ordered by path so that a folder lists the same way on every run.
  std::sort(m_vecFiles.begin(), m_vecFiles.end(), [](const _IMAGEFILES& a, const _IMAGEFILES& b) {
    return std::tie(a.info.tmBegin, a.strRoot, a.strSubFolder, a.strFileName) <
           std::tie(b.info.tmBegin, b.strRoot, b.strSubFolder, b.strFileName);
  });
  // Leaves before the loop so that no times are formatted for a trace nobody reads.
  if (!tarvik::TraceEnabled()) return;
  for (size_t i = 0; i < m_vecFiles.size(); ++i) {
    const _IMAGEFILES& f = m_vecFiles[i];
    TRACE("VMM: %d -%s %s %" PRId64 "\n", static_cast<int>(i), f.strFileName.c_str(),
          FormatLocalTime(f.info.tmBegin, ": %Y-%m-%d %H:%M:%S").c_str(), f.info.tsDuration);
  }
}

// Allows two seconds of gap or overlap between recordings. If the previous one starts at 1000 and
// lasts 60, a start from 1058 to 1062 continues the trip, while 1057 or 1063 opens a new one.
bool CVideoMountMgr::IsContinuation(const _IMAGEFILES& previous, const _IMAGEFILES& current) {
  const int64_t end = previous.info.tmBegin + previous.info.tsDuration;
  return current.info.tmBegin >= end - 2 && current.info.tmBegin <= end + 2;
}

void CVideoMountMgr::RebuildGroups() {
  m_vecGroups.clear();
  m_vecNodes.clear();
  for (size_t i = 0; i < m_vecFiles.size(); ++i) {
    // The first file has no predecessor; testing i == 0 first also keeps i - 1 from being used as
    // an index there.
    if (i == 0 || !IsContinuation(m_vecFiles[i - 1], m_vecFiles[i])) m_vecFiles[i].bGroupStart = 1;
  }
  BuildGroups();
  FillLists();
}

// Collects files into a running group that is stored when the next one starts, so the last group
// has to be stored after the loop. With start marks on files 0 and 2 of three, group 0 gets files
// 0 and 1 and group 1 gets file 2. Each file also gets one node at its own index, which lets a row
// of the file list serve as file index.
void CVideoMountMgr::BuildGroups() {
  CGroupListNode group;
  int started = 0;
  m_vecNodes.reserve(m_vecFiles.size());
  for (size_t i = 0; i < m_vecFiles.size(); ++i) {
    const _IMAGEFILES& file = m_vecFiles[i];
    if (file.bGroupStart) {
      if (i != 0) m_vecGroups.push_back(group);
      group = CGroupListNode{};
      group.iGroup = started++;
      group.iFirstFile = static_cast<int>(i);
    }
    CFileListNode node;
    node.iGroup = group.iGroup;
    node.iIndexInGroup = group.nFiles;
    node.iFile = static_cast<int>(i);
    node.llFileSize = file.info.ullFileSize;
    node.dwDurationMs = file.info.uiDurationMs;
    m_vecNodes.push_back(node);
    ++group.nFiles;
    group.llTotalSize += file.info.ullFileSize;
    group.llTotalMs += file.info.uiDurationMs;
    // The flags are merged, so a trip carries the event or read-only mark as soon as one of its
    // recordings does.
    group.byFlags |= file.byFlags;
  }
  if (!m_vecFiles.empty()) m_vecGroups.push_back(group);
}

void CVideoMountMgr::FillLists() {
  for (const CGroupListNode& group : m_vecGroups) {
    TRACE(" %d ", group.iGroup);
    TRACE(" [%d-%d] ", group.iFirstFile, group.iFirstFile + group.nFiles - 1);
    TRACE(" [Time %" PRIu64 " ms] ", group.llTotalMs);
    TRACE(" [Size %" PRIu64 " ] \n", group.llTotalSize);
    for (int i = group.iFirstFile; i < group.iFirstFile + group.nFiles; ++i)
      TRACE("       %s\n", m_vecFiles[i].strFileName.c_str());
    if (m_pGroupList) {
      const VideoFileInfo& first = m_vecFiles[group.iFirstFile].info;
      m_pGroupList->AddGroupItem(group.iGroup, GetResolutionName(first.usWidth, first.usHeight, 0),
                                 first.tmBegin, group.llTotalMs, group.llTotalSize, group.byFlags);
    }
  }
  if (!m_pFileList) return;
  for (const CFileListNode& node : m_vecNodes) {
    const _IMAGEFILES& file = m_vecFiles[node.iFile];
    m_pFileList->AddFileItem(node.iGroup, node.iIndexInGroup, file.strRoot + file.strSubFolder,
                             file.strFileName, file.info.tmBegin, file.info.uiDurationMs,
                             file.info.ullFileSize, file.byFlags);
    unsigned note = 0;
    switch (file.damage) {
      case DamageReason::Empty:
        note = textid::kDamagedEmpty;
        break;
      case DamageReason::NotARecording:
        note = textid::kDamagedNotARecording;
        break;
      case DamageReason::CutShort:
        note = textid::kDamagedCutShort;
        break;
      case DamageReason::Unreadable:
        note = textid::kDamagedUnreadable;
        break;
      case DamageReason::None:
        if (file.bTelemetryDamaged) note = textid::kTelemetryDamaged;
        break;
    }
    if (note != 0) m_pFileList->SetRowNote(node.iFile, LoadLangString(note), file.IsDamaged());
    if (file.vecChannels.empty()) continue;
    std::vector<Channel> channels{file.channel};
    for (const ChannelFile& c : file.vecChannels) channels.push_back(c.channel);
    m_pFileList->SetRowChannels(node.iFile, channels);
  }
}

// Pulls an index past the end back to the last file and stores it, so the call can change the
// selection. It gives -1 for an empty library or when nothing is selected.
int CVideoMountMgr::GetCurrentFile() {
  if (m_vecFiles.empty()) return -1;
  if (m_iCurFile >= GetFileCount()) m_iCurFile = GetFileCount() - 1;
  return m_iCurFile;
}

int CVideoMountMgr::GetNextFile() const {
  if (m_iCurFile < 0) return -1;
  for (int i = m_iCurFile + 1; i < GetFileCount(); ++i)
    if (!m_vecFiles[i].IsDamaged()) return i;
  return -1;
}

void CVideoMountMgr::PairChannelFiles() {
  std::vector<ChannelCandidate> candidates(m_vecFiles.size());
  for (size_t i = 0; i < m_vecFiles.size(); ++i) {
    const _IMAGEFILES& f = m_vecFiles[i];
    // A damaged file stands alone: it cannot be played as the picture of a moment.
    if (f.IsDamaged() || f.llStartMs == kNoStartTime) continue;
    candidates[i] = {f.channel, f.mode, ReadRecordingName(f.strSubFolder, f.strFileName).pairKey,
                     f.llStartMs};
  }
  std::vector<_IMAGEFILES> rows;
  rows.reserve(m_vecFiles.size());
  for (const ChannelSet& set : PairChannels(candidates)) {
    _IMAGEFILES row = std::move(m_vecFiles[set.row]);
    for (int c : set.channels) {
      _IMAGEFILES& other = m_vecFiles[c];
      // The moment is locked when any of its files is; a mark that is not the front's own
      // fourth letter cannot be renamed away.
      if (!(row.byFlags & kFlagEvent) && (other.byFlags & kFlagEvent)) row.bFamilyMark = true;
      row.byFlags |= other.byFlags & (kFlagEvent | kFlagReadOnly);
      if (row.iTelemetryChannel < 0 && !HasTelemetry(row.strTelemetry) &&
          HasTelemetry(other.strTelemetry))
        row.iTelemetryChannel = static_cast<int>(row.vecChannels.size());
      row.vecChannels.push_back({std::move(other.strSubFolder), std::move(other.strFileName),
                                 other.channel, other.byFlags, other.llStartMs, other.info,
                                 std::move(other.strTelemetry)});
    }
    rows.push_back(std::move(row));
  }
  m_vecFiles = std::move(rows);
}

std::vector<std::string> CVideoMountMgr::GetChannelPaths(int index) const {
  std::vector<std::string> paths;
  if (index < 0 || index >= GetFileCount()) return paths;
  const _IMAGEFILES& file = m_vecFiles[index];
  for (const ChannelFile& c : file.vecChannels)
    paths.push_back(JoinPath(JoinPath(file.strRoot, c.strSubFolder), c.strFileName));
  return paths;
}

void TelemetrySourceOf(const _IMAGEFILES& file, const std::string& ownPath, std::string& path,
                       std::string& fileName, VideoFileInfo& info) {
  if (file.iTelemetryChannel < 0 ||
      file.iTelemetryChannel >= static_cast<int>(file.vecChannels.size())) {
    path = ownPath;
    fileName = file.strFileName;
    info = file.info;
    return;
  }
  const ChannelFile& c = file.vecChannels[file.iTelemetryChannel];
  path = JoinPath(JoinPath(file.strRoot, c.strSubFolder), c.strFileName);
  fileName = c.strFileName;
  info = c.info;
}

bool CVideoMountMgr::GetTelemetrySource(int index, std::string& path, std::string& fileName,
                                        VideoFileInfo& info) const {
  if (index < 0 || index >= GetFileCount()) return false;
  TelemetrySourceOf(m_vecFiles[index], GetFilePath(index), path, fileName, info);
  return true;
}

std::string CVideoMountMgr::GetFilePath(int index) const {
  if (index < 0 || index >= GetFileCount()) return {};
  const _IMAGEFILES& file = m_vecFiles[index];
  return JoinPath(JoinPath(file.strRoot, file.strSubFolder), file.strFileName);
}

std::string CVideoMountMgr::GetCurrentFilePath() const { return GetFilePath(m_iCurFile); }

int CVideoMountMgr::GetResolution(int& width, int& height) {
  // GetCurrentFile is called for its correction of m_iCurFile as well, which the lines below use
  // as an index.
  if (m_vecFiles.empty() || GetCurrentFile() == -1) return 0;
  width = m_vecFiles[m_iCurFile].info.usWidth;
  height = m_vecFiles[m_iCurFile].info.usHeight;
  return 1;
}

// Groups cover the files in order and without gaps, so the first group that ends beyond the file
// contains it. With groups over files 0-1 and 2-4, file 3 fails 3 < 2 and passes 3 < 5.
int CVideoMountMgr::UpdateCurrentGroup() {
  m_iCurGroup = -1;
  if (m_iCurFile == -1) return m_iCurGroup;
  for (const CGroupListNode& group : m_vecGroups) {
    if (m_iCurFile < group.iFirstFile + group.nFiles) {
      m_iCurGroup = group.iGroup;
      break;
    }
  }
  return m_iCurGroup;
}

// The old highlights must go before m_iCurFile and m_iCurGroup change, since these members are the
// only record of which rows were lit. A bad index returns 0 and leaves the selection as it was.
int CVideoMountMgr::SelectFile(int index) {
  if (index < 0 || index >= static_cast<int>(m_vecNodes.size())) return 0;
  if (m_pGroupList) m_pGroupList->SetDropHighlight(m_iCurGroup, false);
  if (m_pFileList) m_pFileList->SetDropHighlight(m_iCurFile, false);
  m_iCurFile = index;
  UpdateCurrentGroup();
  if (m_pGroupList) {
    m_pGroupList->SetDropHighlight(m_iCurGroup, true);
    m_pGroupList->EnsureVisible(m_iCurGroup);
  }
  if (m_pFileList) {
    m_pFileList->SetDropHighlight(index, true);
    m_pFileList->EnsureVisible(index);
  }
  return 1;
}

// Like SelectFile, but addressed by trip and position within it, and without scrolling the lists.
// If group 1 starts at file 2, position 1 selects file 3. Both arguments are checked before
// anything changes.
int CVideoMountMgr::SelectGroupFile(int group, int position) {
  if (group < 0 || group >= static_cast<int>(m_vecGroups.size())) return 0;
  if (position < 0 || position >= m_vecGroups[group].nFiles) return 0;
  if (m_pGroupList) m_pGroupList->SetDropHighlight(m_iCurGroup, false);
  if (m_pFileList) m_pFileList->SetDropHighlight(m_iCurFile, false);
  m_iCurGroup = group;
  m_iCurFile = m_vecGroups[group].iFirstFile + position;
  if (m_pGroupList) m_pGroupList->SetDropHighlight(group, true);
  if (m_pFileList) m_pFileList->SetDropHighlight(m_iCurFile, true);
  return 1;
}

// Copies the check marks from the trip list into the groups, relying on row j showing group j.
// Without a list every mark is cleared. Returns 1 when at least one trip is checked, otherwise 0.
int CVideoMountMgr::UpdateGroupChecks() {
  int any = 0;
  for (size_t j = 0; j < m_vecGroups.size(); ++j) {
    m_vecGroups[j].bChecked = m_pGroupList && m_pGroupList->GetCheck(static_cast<int>(j)) ? 1 : 0;
    any |= m_vecGroups[j].bChecked;
  }
  return any;
}

MsgBoxResult CVideoMountMgr::ShowMessage(const std::string& text, unsigned captionId,
                                         MsgBoxButtons buttons, MsgBoxIcon icon) {
  // Without a window nobody can answer: a question counts as declined.
  if (!m_pMainWnd) return MsgBoxResult::Cancel;
  return m_pMainWnd->MessageBox(text, LoadLangString(captionId), buttons, icon);
}
