// SPDX-License-Identifier: GPL-3.0-or-later
// The recording library: the recordings the user opened (a memory card, a folder or one file)
// in start-time order, their grouping into trips, the current recording with its telemetry,
// the file operations on ticked trips, and the position sync that drives the map and the
// instruments during playback. All of it runs on the user-interface thread.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/commonutil.h"
#include "core/library/copyplan.h"
#include "core/library/filenaming.h"
#include "core/library/libraryviews.h"
#include "core/library/starttime.h"
#include "core/recording/gpsinfo.h"
#include "core/recording/telemetryfix.h"

struct stat;

// byFlags bits of a recording and of a group.
enum : uint8_t {
  kFlagEvent = 0x01,     // the camera's event recording: the fourth letter of the name is G
  kFlagReadOnly = 0x02,  // manually locked: the file is read-only
  // Row flag only: the recording could not be read (the list greys it; nothing plays it).
  // The padlock images use the two bits above alone.
  kFlagDamaged = 0x04,
};

// Why a file named or made like a recording could not be read. It is listed all the same,
// marked damaged, so that a card cut by a power loss shows what it holds.
enum class DamageReason : uint8_t {
  None,
  Empty,          // no bytes at all
  NotARecording,  // the content is no media container
  CutShort,       // a media container the readers cannot read to the end
  Unreadable,     // the file cannot be opened
};
// English, for the command line and the traces; nullptr for None.
const char* DamageReasonText(DamageReason reason);

// Another channel of a listed recording: the same moment filmed by the rear or interior camera.
struct ChannelFile {
  std::string strSubFolder;
  std::string strFileName;
  Channel channel = Channel::None;
  uint8_t byFlags = 0;
  int64_t llStartMs = kNoStartTime;
  VideoFileInfo info{};
  std::string strTelemetry;  // the layout of its telemetry; "none" or empty: it has none
};

// One opened recording.
struct _IMAGEFILES {
  int bGroupStart = 0;
  uint8_t byFlags = 0;
  std::string strFileName;   // name with extension
  std::string strRoot;       // the scan root ending with "/", or a single file's folder as given
  std::string strSubFolder;  // below the root, each level followed by "/"; empty in the root
  VideoFileInfo info{};
  // The start in ms since 1970 UTC and where it came from; info.tmBegin is its second
  // (0 when no source gave one).
  int64_t llStartMs = kNoStartTime;
  StartSource startSource = StartSource::None;
  Channel channel = Channel::None;  // as the name or its folder says
  RecordingMode mode = RecordingMode::Normal;
  // kFlagEvent came from another camera family's mark (prefix, folder), not from the fourth
  // letter: unlocking cannot undo such a mark by renaming.
  bool bFamilyMark = false;
  DamageReason damage = DamageReason::None;
  // The layout of its telemetry (the readers' id); "none" or empty (damaged) when it has none.
  std::string strTelemetry;
  // The media plays, but its telemetry blocks are damaged: they are left out (info holds none).
  bool bTelemetryDamaged = false;
  // The other channels of this moment, front first; this record is the front when there is one.
  std::vector<ChannelFile> vecChannels;
  // The file the telemetry is read from: -1 this one, else an index of vecChannels.
  int iTelemetryChannel = -1;

  bool IsDamaged() const { return damage != DamageReason::None; }
};

// The file whose telemetry stands for a listed recording: ownPath (the record's own file) or,
// for a moment whose front has none, the first channel that has some. path and fileName
// receive it, info what its reader found.
void TelemetrySourceOf(const _IMAGEFILES& file, const std::string& ownPath, std::string& path,
                       std::string& fileName, VideoFileInfo& info);

// What the last folder scan could not list as a playable recording.
struct ScanReport {
  int examined = 0;  // files looked at
  int skipped = 0;   // files that are not recordings, left out of the lists
  int damaged = 0;   // recordings listed as damaged
  // The first of the skipped or damaged files in walk order (sub folder and name) and why.
  std::string firstName;
  DamageReason firstReason = DamageReason::None;
};

// One trip: recordings iFirstFile .. iFirstFile + nFiles - 1.
struct CGroupListNode {
  int iGroup = 0;
  int iFirstFile = 0;
  int nFiles = 0;
  uint64_t llTotalMs = 0;
  uint64_t llTotalSize = 0;
  uint8_t byFlags = 0;  // OR of the recordings' flags
  int bChecked = 0;     // ticked at the last UpdateGroupChecks
};

// One row of the file list; node i describes recording i.
struct CFileListNode {
  int iGroup = 0;
  int iIndexInGroup = 0;
  int iFile = 0;
  uint64_t llFileSize = 0;
  uint32_t dwDurationMs = 0;
  int bChecked = 0;
};

// folder and name with exactly one "/" between them; an empty part adds nothing.
std::string JoinPath(const std::string& folder, const std::string& name);

class CVideoMountMgr {
 public:
  CVideoMountMgr() = default;
  CVideoMountMgr(const CVideoMountMgr&) = delete;
  CVideoMountMgr& operator=(const CVideoMountMgr&) = delete;

  // ---- model, opening, grouping (videomountmgr.cpp) ----
  // The views the library drives; any may be null.
  int Init(IGroupListCtrl* groupList, IFileListCtrl* fileList, IMainWnd* mainWnd);
  // Who is told about the current recording's telemetry (a load, the library emptied, the
  // current recording deleted); null for nobody.
  void SetTelemetryListener(ITelemetryListener* listener) { m_pTelemetryListener = listener; }
  ITelemetryListener* GetTelemetryListener() const { return m_pTelemetryListener; }
  int SetProgressWnd(IScanCountDisplay* display);
  int Clear();
  // An empty name scans the folder tree below path; otherwise opens the one file path/name.
  // 0 when the folder or file does not exist; 1 otherwise, also when nothing was added.
  int Open(const std::string& path, const std::string& name);
  static void AddFolderEntry(const std::string& root, const std::string& subFolder,
                             const std::string& name, const FindData& entry, int isDirectory,
                             void* library);
  // The camera's naming rule. folder is where the file lies (for the read-only test).
  static bool IsValidFileName(const std::string& folder, const std::string& name, bool& event,
                              bool& readOnly);
  // The naming rule alone, without asking the file system.
  static bool IsCameraFileName(const std::string& name, bool& event);
  // A file the user chose by name; throws CFindFilesError when it does not exist.
  int AddFile(const std::string& folder, const std::string& name);
  void SortFiles();
  static bool IsContinuation(const _IMAGEFILES& previous, const _IMAGEFILES& current);
  void RebuildGroups();
  void BuildGroups();
  void FillLists();

  int GetFileCount() const { return static_cast<int>(m_vecFiles.size()); }
  int GetCurrentFile();
  // The next recording that can be played; -1 when there is none.
  int GetNextFile() const;
  std::string GetFilePath(int index) const;  // empty for an index that does not exist
  // The paths of the other channels of recording index (front, rear, interior order).
  std::vector<std::string> GetChannelPaths(int index) const;
  // The file whose telemetry stands for recording index, and what its reader found: the
  // recording's own, or the first channel that has any. False for an index that does not exist.
  bool GetTelemetrySource(int index, std::string& path, std::string& fileName,
                          VideoFileInfo& info) const;
  const ScanReport& GetScanReport() const { return m_scanReport; }
  std::string GetCurrentFilePath() const;
  int GetResolution(int& width, int& height);
  int UpdateCurrentGroup();
  int SelectFile(int index);
  int SelectGroupFile(int group, int position);
  int UpdateGroupChecks();

  // ---- file operations (videomountmgr_fileops.cpp) ----
  // Both skip files that lie outside the opened root (reached through a folder link), never
  // change a file through a link, and report every file they could not handle once at the
  // end. Deleting the current recording clears it (GetCurrentFile() is then -1) with its
  // telemetry; the others keep their place.
  int DeleteCheckedFiles();
  // Delete as the window offers it: asks (and asks apart about locked recordings), moves the
  // ticked trips' recordings to the desktop's trash, and deletes for good only what no trash
  // can take, after a question that says it cannot be undone. 0 when nothing is ticked.
  int TrashCheckedFiles();
  int UnlockCheckedFiles();
  // Unlock as the window offers it: asks with the number of locked recordings, unlocks, and
  // tells how many were unlocked, with the trip still in view. 0 when nothing is ticked.
  int UnlockCheckedFilesAsked();
  int CopyCheckedFiles(const std::string& destination);
  // CopyCheckedFiles in three steps, for a copy that runs on another thread: the plan of the
  // ticked recordings (0 when nothing is ticked; asks about every existing target), then
  // RunCopyPlan anywhere, then FinishCopy here (hides the board, reports the failures).
  int PlanCopy(const std::string& destination, CopyPlan& plan);
  void FinishCopy(const CopyOutcome& outcome);
  // Writes the current recording's track into folder; path receives the written file.
  int SaveKml(const std::string& folder, std::string& path);

  // ---- telemetry (videomountmgr_telemetry.cpp) ----
  // Makes recording index current and reads its telemetry; the listener is told either way
  // (Loaded). 0 when the file cannot be opened or read, and for an index that does not exist
  // (then nobody is told).
  int LoadFileData(int index);

  // ---- read access for the views, the command line and tests ----
  const std::vector<_IMAGEFILES>& GetFiles() const { return m_vecFiles; }
  const std::vector<CGroupListNode>& GetGroups() const { return m_vecGroups; }
  const std::vector<CFileListNode>& GetNodes() const { return m_vecNodes; }
  const std::vector<TelemetryFix>& GetGpsInfo() const { return m_vecGpsInfo; }
  // The recording whose telemetry GetGpsInfo holds; -1 for none.
  int GetDataFile() const { return m_iDataFile; }
  const std::vector<GSensorPoint>& GetGSensorData() const { return m_vecGSensorData; }
  // The current recording's fixes per second (0 or less: unknown).
  double GetGpsRate() const { return m_dblGpsRate; }
  int GetCurrentGroup() const { return m_iCurGroup; }
  // The GPS fixes of recording index, read from its file as LoadFileData reads them but leaving
  // the current recording and its telemetry alone (videomountmgr_export.cpp). 0, with the reason
  // in error, when the index does not exist or the file cannot be read; a GPS block reaching
  // past the end of the file reads as no fixes, as it does for playback.
  int ReadGpsFixes(int index, std::vector<TelemetryFix>& fixes, std::string& error) const;

 private:
  // Reads one file of a folder scan into a record; false when it is no recording at all.
  // listed: the folder listing's entry of the file, when it came from one.
  bool ReadScannedFile(const std::string& root, const std::string& subFolder,
                       const std::string& name, _IMAGEFILES& file,
                       const FindData* listed = nullptr);
  // Folds the channels of one moment into the record of its front file.
  void PairChannelFiles();
  // Clears the current recording and its telemetry from the library and the views.
  void ForgetCurrentFile();
  // False when recording index is reached through a link that leads out of its root.
  bool IsInsideRoot(int index) const;
  void TellTelemetry(const TelemetryNotice& notice);
  void TellTelemetry(TelemetryNotice::Kind kind) {
    TelemetryNotice notice;
    notice.kind = kind;
    TellTelemetry(notice);
  }
  MsgBoxResult ShowMessage(const std::string& text, unsigned captionId, MsgBoxButtons buttons,
                           MsgBoxIcon icon);
  // The recordings of the ticked trips (by index), how many and how many carry a lock.
  std::vector<char> CheckedRecordings(int* count, int* locked) const;
  enum class RemoveResult { Removed, Kept, Failed };
  using RemoveStep =
      std::function<RemoveResult(int index, const std::string& path, const struct stat& st)>;
  // Removes the picked recordings that remove says are gone, from the lists as well, and
  // reports the failed ones once; the number removed.
  int RemoveRecordings(const std::vector<char>& picked, const RemoveStep& remove);
  RemoveResult DeleteForGood(const std::string& path, const struct stat& st);

  std::vector<_IMAGEFILES> m_vecFiles;
  std::vector<CGroupListNode> m_vecGroups;
  std::vector<CFileListNode> m_vecNodes;

  IGroupListCtrl* m_pGroupList = nullptr;
  IFileListCtrl* m_pFileList = nullptr;
  IMainWnd* m_pMainWnd = nullptr;
  ITelemetryListener* m_pTelemetryListener = nullptr;
  IScanCountDisplay* m_pProgressWnd = nullptr;

  // The current recording's telemetry, kept until the next LoadFileData.
  std::vector<TelemetryFix> m_vecGpsInfo;
  std::vector<GSensorPoint> m_vecGSensorData;
  double m_dblGpsRate = 1;

  int m_nScanCount = 0;
  ScanReport m_scanReport;
  int m_iCurFile = -1;
  // The recording m_vecGpsInfo and m_vecGSensorData were read from; -1 when none.
  int m_iDataFile = -1;
  int m_iCurGroup = -1;
};
