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
#include "core/library/libraryviews.h"
#include "core/recording/gpsinfo.h"
#include "core/recording/telemetryfix.h"

struct stat;

// byFlags bits of a recording and of a group.
enum : uint8_t {
  kFlagEvent = 0x01,     // the camera's event recording: the fourth letter of the name is G
  kFlagReadOnly = 0x02,  // manually locked: the file is read-only
};

// One opened recording.
struct _IMAGEFILES {
  int bGroupStart = 0;
  uint8_t byFlags = 0;
  std::string strFileName;   // name with extension
  std::string strRoot;       // the scan root ending with "/", or a single file's folder as given
  std::string strSubFolder;  // below the root, each level followed by "/"; empty in the root
  VideoFileInfo info{};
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
  // The views the library drives; any may be null. The compass and the speed label follow the
  // fix of every playback time.
  int Init(IGroupListCtrl* groupList, IFileListCtrl* fileList, IGSensorCtrl* gsensor, IHtmlMap* map,
           IMainWnd* mainWnd, ICompassStatic* compass = nullptr,
           ISpeedLabelStatic* speedLabel = nullptr);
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
  // A file the user chose by name; throws CFindFilesError when it does not exist.
  int AddFile(const std::string& folder, const std::string& name);
  void SortFiles();
  static bool IsContinuation(const _IMAGEFILES& previous, const _IMAGEFILES& current);
  void RebuildGroups();
  void BuildGroups();
  void FillLists();

  int GetFileCount() const { return static_cast<int>(m_vecFiles.size()); }
  int GetCurrentFile();
  int GetNextFile() const;
  std::string GetFilePath(int index) const;  // empty for an index that does not exist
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
  int CopyCheckedFiles(const std::string& destination);
  // CopyCheckedFiles in three steps, for a copy that runs on another thread: the plan of the
  // ticked recordings (0 when nothing is ticked; asks about every existing target), then
  // RunCopyPlan anywhere, then FinishCopy here (hides the board, reports the failures).
  int PlanCopy(const std::string& destination, CopyPlan& plan);
  void FinishCopy(const CopyOutcome& outcome);
  // Writes the current recording's track into folder; path receives the written file.
  int SaveKml(const std::string& folder, std::string& path);

  // ---- telemetry and position sync (videomountmgr_sync.cpp) ----
  int LoadFileData(int index);
  int SyncToTime(int64_t ms, bool updateChart, bool updateMap);
  int DrawDrivenPath(uint32_t ms);

  // ---- read access for the views, the command line and tests ----
  const std::vector<_IMAGEFILES>& GetFiles() const { return m_vecFiles; }
  const std::vector<CGroupListNode>& GetGroups() const { return m_vecGroups; }
  const std::vector<CFileListNode>& GetNodes() const { return m_vecNodes; }
  const std::vector<TelemetryFix>& GetGpsInfo() const { return m_vecGpsInfo; }
  const std::vector<GSensorPoint>& GetGSensorData() const { return m_vecGSensorData; }
  int GetCurrentGroup() const { return m_iCurGroup; }
  // The GPS fixes of recording index, read from its file as LoadFileData reads them but leaving
  // the current recording and its telemetry alone (videomountmgr_export.cpp). 0, with the reason
  // in error, when the index does not exist or the file cannot be read; a GPS block reaching
  // past the end of the file reads as no fixes, as it does for playback.
  int ReadGpsFixes(int index, std::vector<TelemetryFix>& fixes, std::string& error) const;

 private:
  void ResetInstruments();
  // The fix shown at a media time, -1 for none; and how long the last fix holds.
  long FixIndexAt(int64_t ms) const;
  double FixPeriodMs() const;
  // Clears the current recording and its telemetry from the library and the views.
  void ForgetCurrentFile();
  // False when recording index is reached through a link that leads out of its root.
  bool IsInsideRoot(int index) const;
  // The valid fixes among the first count, in decimal degrees.
  std::vector<GeoPoint> FixPoints(size_t count) const;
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
  IGSensorCtrl* m_pGSensorCtrl = nullptr;
  IHtmlMap* m_pMap = nullptr;
  IMainWnd* m_pMainWnd = nullptr;
  ICompassStatic* m_pCompass = nullptr;
  ISpeedLabelStatic* m_pSpeedLabel = nullptr;
  IScanCountDisplay* m_pProgressWnd = nullptr;

  // The current recording's telemetry, kept until the next LoadFileData.
  std::vector<TelemetryFix> m_vecGpsInfo;
  std::vector<GSensorPoint> m_vecGSensorData;
  double m_dblGpsRate = 1;

  int m_nScanCount = 0;
  int m_iCurFile = -1;
  // The recording m_vecGpsInfo and m_vecGSensorData were read from; -1 when none.
  int m_iDataFile = -1;
  int m_iCurGroup = -1;
  // The fix SyncToTime showed last. Deliberately not reset when another recording is loaded.
  int m_iLastGpsIdx = 0;
};
