// SPDX-License-Identifier: GPL-3.0-or-later
// tarvik-cli scan: the recordings of a folder or memory card, grouped into trips, as the
// player's two lists show them.
#include <dirent.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "cli/commands.h"
#include "cli/jsonout.h"
#include "cli/options.h"
#include "core/library/listrowtext.h"
#include "core/library/videomountmgr.h"
#include "core/settings/language.h"

namespace {

// Collects the rows the library adds, as the list views would show them.
class RowCollector : public IGroupListCtrl, public IFileListCtrl {
 public:
  // texts holds the cells in column order, without captions; PrintTable adds those. flags stays
  // numeric, as JSON prints the number and the table turns it into letters.
  struct Row {
    std::vector<std::string> texts;
    uint8_t flags;
  };

  // Called by the library while it opens the folder. Rows are appended in call order, and
  // PrintJson uses a row's position as its index into GetGroups(), so skipping or reordering rows
  // here would attach the wrong files to a trip.
  int AddGroupItem(int group, const std::string& resolution, int64_t start, uint64_t totalMs,
                   uint64_t totalSize, uint8_t flags) override {
    const GroupRowText t = GroupRowTexts(group, resolution, start, totalMs, totalSize);
    groups.push_back({{t.begin(), t.end()}, flags});
    return 1;
  }
  int AddFileItem(int group, int indexInGroup, const std::string& folder,
                  const std::string& fileName, int64_t start, uint32_t durationMs,
                  uint64_t fileSize, uint8_t flags) override {
    const FileRowText t =
        FileRowTexts(group, indexInGroup, folder, fileName, start, durationMs, fileSize);
    // The texts are copied into a vector so that trips and recordings, which have different column
    // sets, can share Row and PrintTable. The row's position also serves as the recording index
    // for GetFilePath.
    files.push_back({{t.begin(), t.end()}, flags});
    return 1;
  }
  bool GetCheck(int) const override { return false; }
  void DeleteAllItems() override {}  // both lists are collected once, after one Open
  void SetDropHighlight(int, bool) override {}
  void EnsureVisible(int) override {}

  std::vector<Row> groups;
  std::vector<Row> files;
};

void PrintJson(const CVideoMountMgr& library, const RowCollector& rows) {
  auto printTexts = [](const std::vector<std::string>& texts) {
    std::printf("[");
    for (size_t i = 0; i < texts.size(); ++i)
      std::printf("%s%s", i ? "," : "", JsonString(texts[i]).c_str());
    std::printf("]");
  };
  std::printf("{\"groups\":[");
  for (size_t g = 0; g < rows.groups.size(); ++g) {
    const CGroupListNode& node = library.GetGroups()[g];
    std::printf("%s{\"row\":", g ? "," : "");
    printTexts(rows.groups[g].texts);
    std::printf(",\"flags\":%d,\"firstFile\":%d,\"files\":%d}", rows.groups[g].flags,
                node.iFirstFile, node.nFiles);
  }
  std::printf("],\"files\":[");
  for (size_t i = 0; i < rows.files.size(); ++i) {
    std::printf("%s{\"row\":", i ? "," : "");
    printTexts(rows.files[i].texts);
    const int index = static_cast<int>(i);
    const _IMAGEFILES& file = library.GetFiles()[i];
    const std::string path = library.GetFilePath(index);
    std::printf(",\"flags\":%d,\"path\":%s%s", rows.files[i].flags, JsonString(path).c_str(),
                JsonPathBytes(path).c_str());
    std::printf(",\"start\":%s", file.llStartMs == kNoStartTime
                                     ? "null"
                                     : JsonString(FormatIsoUtc(file.llStartMs)).c_str());
    const char* channel = ChannelName(file.channel);
    std::printf(",\"channel\":%s", channel ? JsonString(channel).c_str() : "null");
    std::printf(",\"pairedWith\":");
    printTexts(library.GetChannelPaths(index));
    const char* damage = DamageReasonText(file.damage);
    std::printf(",\"damaged\":%s", damage ? JsonString(damage).c_str() : "null");
    std::printf(",\"telemetryDamaged\":%s}", file.bTelemetryDamaged ? "true" : "false");
  }
  const ScanReport& report = library.GetScanReport();
  std::printf("],\"damaged\":%d,\"skipped\":%d}\n", report.damaged, report.skipped);
}

// What the scan could not list as playable recordings, in one line; empty when all were.
std::string UnreadLine(const ScanReport& report) {
  const int unread = report.damaged + report.skipped;
  if (unread == 0) return {};
  return std::to_string(unread) + (unread == 1 ? " file" : " files") + " skipped, e.g. " +
         TerminalText(report.firstName) + ": " + DamageReasonText(report.firstReason);
}

// Removes spaces only, not tabs. Text made up of spaces gives an empty string; otherwise the
// second search is sure to succeed. For "  12 " first is 2 and the last non-space is at 3, so two
// characters are kept.
std::string Trimmed(const std::string& text) {
  const size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

const char* LockText(uint8_t flags) {
  static const char* const kLocks[] = {"", "G", "M", "GM"};
  // Only the two lowest bits count. The mask also keeps the index inside the table when other bits
  // are set: flags of 5 give index 1, "G".
  return kLocks[flags & 3];
}

// One table: the captions of the given string ids, a lock column, and the rows.
// The recording table adds the number of channels of each moment and why a file is damaged.
template <size_t N>
void PrintTable(const std::array<unsigned, N>& captionIds,
                const std::vector<RowCollector::Row>& rows,
                const CVideoMountMgr* recordings = nullptr) {
  std::vector<std::vector<std::string>> cells(1);
  for (unsigned id : captionIds) cells[0].push_back(LoadLangStringFor(kEnglishLangId, id));
  cells[0].push_back("Lock");
  if (recordings) {
    cells[0].push_back("Channels");
    cells[0].push_back("Damaged");
  }
  for (size_t i = 0; i < rows.size(); ++i) {
    const RowCollector::Row& row = rows[i];
    cells.emplace_back();
    for (const auto& text : row.texts) cells.back().push_back(TerminalText(Trimmed(text)));
    cells.back().push_back(LockText(row.flags));
    if (recordings) {
      const _IMAGEFILES& file = recordings->GetFiles()[i];
      cells.back().push_back(std::to_string(1 + file.vecChannels.size()));
      const char* damage = DamageReasonText(file.damage);
      cells.back().push_back(damage ? damage : file.bTelemetryDamaged ? "telemetry" : "");
    }
  }
  for (const std::string& line : AlignedColumns(cells)) std::printf("%s\n", Trimmed(line).c_str());
}

}  // namespace

int RunScan(const Args& args) {
  bool json = false;
  std::vector<std::string> folders;
  if (const int status = ParseArgs("scan", args, {SetFlag("--json", json, true)}, folders))
    return status;
  if (folders.size() != 1) {
    std::fputs("tarvik-cli scan: give exactly one folder\n", stderr);
    return 2;
  }
  const std::string& folder = folders[0];
  struct stat st {};
  if (::stat(folder.c_str(), &st) != 0) {
    std::fprintf(stderr, "tarvik-cli scan: %s: %s\n", TerminalText(folder).c_str(),
                 std::strerror(errno));
    return 2;
  }
  if (!S_ISDIR(st.st_mode)) {
    std::fprintf(stderr, "tarvik-cli scan: %s: not a folder\n", TerminalText(folder).c_str());
    return 2;
  }
  if (DIR* d = ::opendir(folder.c_str())) {
    ::closedir(d);
  } else {
    std::fprintf(stderr, "tarvik-cli scan: %s: %s\n", TerminalText(folder).c_str(),
                 std::strerror(errno));
    return 2;
  }

  RowCollector rows;
  CVideoMountMgr library;
  library.Init(&rows, &rows, nullptr);
  if (!library.Open(folder, "")) {
    std::fprintf(stderr, "tarvik-cli scan: %s: no such folder\n", TerminalText(folder).c_str());
    return 2;
  }
  const ScanReport& report = library.GetScanReport();
  const std::string unread = UnreadLine(report);
  bool anyPlayable = false;
  for (const _IMAGEFILES& file : library.GetFiles()) anyPlayable |= !file.IsDamaged();
  if (!anyPlayable) {
    std::fprintf(stderr, "tarvik-cli scan: no recordings found in %s%s%s\n",
                 TerminalText(folder).c_str(), unread.empty() ? "" : ": ", unread.c_str());
  }
  if (json) {
    PrintJson(library, rows);
  } else {
    std::printf("%zu recordings in %zu trips below %s\n", rows.files.size(), rows.groups.size(),
                TerminalText(folder).c_str());
    if (report.damaged > 0)
      std::printf("%d of them could not be read (marked damaged)\n", report.damaged);
    std::printf("\n");
    PrintTable(kGroupColumnCaptionIds, rows.groups);
    std::printf("\n");
    PrintTable(kFileColumnCaptionIds, rows.files, &library);
  }
  std::fflush(stdout);
  return 0;
}
