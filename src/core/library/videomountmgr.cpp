// The library model: opening a folder tree or a file, the naming rule, sorting, grouping into
// trips, filling the two lists and the current recording.
#include "core/library/videomountmgr.h"

#include <sys/stat.h>

#include <algorithm>
#include <cinttypes>
#include <tuple>

#include "core/recording/resolutiondef.h"
#include "core/recording/tarvikvideoparser.h"
#include "core/recording/timeutil.h"
#include "core/settings/appsetting.h"
#include "core/trace.h"
#include "stringids.h"

std::string JoinPath(const std::string& folder, const std::string& name) {
  if (folder.empty()) return name;
  if (name.empty()) return folder;
  if (folder.back() == '/') return name.front() == '/' ? folder + name.substr(1) : folder + name;
  return name.front() == '/' ? folder + name : folder + "/" + name;
}

int CVideoMountMgr::Init(IGroupListCtrl* groupList, IFileListCtrl* fileList, IGSensorCtrl* gsensor,
                         IHtmlMap* map, IMainWnd* mainWnd, ICompassStatic* compass,
                         ISpeedLabelStatic* speedLabel) {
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
  m_pGSensorCtrl = gsensor;
  m_pMap = map;
  m_pMainWnd = mainWnd;
  m_pCompass = compass;
  m_pSpeedLabel = speedLabel;
  return 1;
}

int CVideoMountMgr::SetProgressWnd(IScanCountDisplay* display) {
  m_pProgressWnd = display;
  return 1;
}

int CVideoMountMgr::Clear() {
  m_vecFiles.clear();
  m_vecGroups.clear();
  m_vecNodes.clear();
  m_iCurFile = -1;
  m_iDataFile = -1;
  if (m_pGroupList) m_pGroupList->DeleteAllItems();
  if (m_pFileList) m_pFileList->DeleteAllItems();
  if (m_pGSensorCtrl) m_pGSensorCtrl->ClearData();
  return 1;
}

int CVideoMountMgr::Open(const std::string& path, const std::string& name) {
  Clear();
  if (m_pGSensorCtrl) m_pGSensorCtrl->Repaint();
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
    SortFiles();
    RebuildGroups();
  }
  return 1;
}

void CVideoMountMgr::AddFolderEntry(const std::string& root, const std::string& subFolder,
                                    const std::string& name, const FindData&, int isDirectory,
                                    void* library) {
  if (isDirectory) return;
  auto* self = static_cast<CVideoMountMgr*>(library);
  const std::string folder = JoinPath(root, subFolder);
  bool event = false;
  bool readOnly = false;
  if (IsValidFileName(folder, name, event, readOnly)) {
    _IMAGEFILES file;
    file.strRoot = root;
    file.strSubFolder = subFolder;
    file.strFileName = name;
    auto parser = CreateVideoParser(name);
    parser->SetVideoInfo(&file.info);
    if (event) file.byFlags |= kFlagEvent;
    if (readOnly) file.byFlags |= kFlagReadOnly;
    if (parser->LoadFromm_file(JoinPath(folder, name)) == 0) {
      TRACE("Parse OK \n");
      self->m_vecFiles.push_back(std::move(file));
    }
  }
  if (self->m_pProgressWnd) self->m_pProgressWnd->SetCount(self->m_nScanCount);
  ++self->m_nScanCount;
}

bool CVideoMountMgr::IsValidFileName(const std::string& folder, const std::string& name,
                                     bool& event, bool& readOnly) {
  auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
  auto isNameChar = [&](char c) {
    return isDigit(c) || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == '-';
  };
  event = name.size() > 3 && name[3] == 'G';
  readOnly = false;
  for (size_t i = 0; i < 4 && i < name.size(); ++i)
    if (!isNameChar(name[i])) return false;
  if (name.size() < 8) return false;
  for (size_t i = 4; i < 8; ++i)
    if (!isDigit(name[i])) return false;
  // The camera names its AVI recordings with exactly eight characters before the extension.
  if (name.size() != 12 && name.compare(name.size() - 4, 4, ".AVI") == 0) return false;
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

  auto parser = CreateVideoParser(name);
  CFileStatus status{};
  parser->SetVideoInfo(&file.info);
  parser->SetFileStatus(&status);
  if (name.size() >= 4 && name[3] == 'G') file.byFlags |= kFlagEvent;
  if (parser->LoadFromm_file(path) != 0) {
    if (m_pMainWnd)
      ShowMessage(LoadLangString(textid::kNoGpsCannotPlay), textid::kWarning, MsgBoxButtons::Ok,
                  MsgBoxIcon::None);
    return 0;
  }
  TRACE("Parse OK \n");
  if (status.m_attribute & kAttrReadOnly) file.byFlags |= kFlagReadOnly;
  m_vecFiles.push_back(std::move(file));
  return 1;
}

void CVideoMountMgr::SortFiles() {
  // Equal start times are ordered by path so that a folder lists the same way on every run.
  std::sort(m_vecFiles.begin(), m_vecFiles.end(), [](const _IMAGEFILES& a, const _IMAGEFILES& b) {
    return std::tie(a.info.tmBegin, a.strRoot, a.strSubFolder, a.strFileName) <
           std::tie(b.info.tmBegin, b.strRoot, b.strSubFolder, b.strFileName);
  });
  if (!tarvik::TraceEnabled()) return;
  for (size_t i = 0; i < m_vecFiles.size(); ++i) {
    const _IMAGEFILES& f = m_vecFiles[i];
    TRACE("VMM: %d -%s %s %" PRId64 "\n", static_cast<int>(i), f.strFileName.c_str(),
          FormatLocalTime(f.info.tmBegin, ": %Y-%m-%d %H:%M:%S").c_str(), f.info.tsDuration);
  }
}

bool CVideoMountMgr::IsContinuation(const _IMAGEFILES& previous, const _IMAGEFILES& current) {
  const int64_t end = previous.info.tmBegin + previous.info.tsDuration;
  return current.info.tmBegin >= end - 2 && current.info.tmBegin <= end + 2;
}

void CVideoMountMgr::RebuildGroups() {
  m_vecGroups.clear();
  m_vecNodes.clear();
  for (size_t i = 0; i < m_vecFiles.size(); ++i) {
    if (i == 0 || !IsContinuation(m_vecFiles[i - 1], m_vecFiles[i])) m_vecFiles[i].bGroupStart = 1;
  }
  BuildGroups();
  FillLists();
}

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
  }
}

int CVideoMountMgr::GetCurrentFile() {
  if (m_vecFiles.empty()) return -1;
  if (m_iCurFile >= GetFileCount()) m_iCurFile = GetFileCount() - 1;
  return m_iCurFile;
}

int CVideoMountMgr::GetNextFile() const {
  return m_iCurFile >= 0 && m_iCurFile + 1 < GetFileCount() ? m_iCurFile + 1 : -1;
}

std::string CVideoMountMgr::GetFilePath(int index) const {
  if (index < 0 || index >= GetFileCount()) return {};
  const _IMAGEFILES& file = m_vecFiles[index];
  return JoinPath(JoinPath(file.strRoot, file.strSubFolder), file.strFileName);
}

std::string CVideoMountMgr::GetCurrentFilePath() const { return GetFilePath(m_iCurFile); }

int CVideoMountMgr::GetResolution(int& width, int& height) {
  if (m_vecFiles.empty() || GetCurrentFile() == -1) return 0;
  width = m_vecFiles[m_iCurFile].info.usWidth;
  height = m_vecFiles[m_iCurFile].info.usHeight;
  return 1;
}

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
