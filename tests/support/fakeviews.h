// SPDX-License-Identifier: GPL-3.0-or-later
// Recording stand-ins for the views the recording library drives: they keep what they were
// told, behave like the real controls where it matters (a list loses its rows and ticks on
// DeleteAllItems), and answer the library's questions as a test scripts them.
#pragma once

#include <cstdio>
#include <deque>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/library/libraryviews.h"
#include "core/library/listrowtext.h"
#include "core/library/positionsync.h"
#include "map/mapstatements.h"

class CVideoMountMgr;

namespace tarvik::test {

// Holds the raw arguments of one AddGroupItem call. Rows are brace-initialised there by position,
// so the field order must follow that call.
struct GroupRow {
  int group;
  std::string resolution;
  int64_t start;
  uint64_t totalMs;
  uint64_t totalSize;
  uint8_t flags;
  // Formats on demand and leaves flags out, so a test has to check flags on the row itself.
  GroupRowText Texts() const { return GroupRowTexts(group, resolution, start, totalMs, totalSize); }
};

struct FileRow {
  int group;
  int indexInGroup;
  std::string folder;
  std::string fileName;
  int64_t start;
  uint32_t durationMs;
  uint64_t fileSize;
  uint8_t flags;
  FileRowText Texts() const {
    return FileRowTexts(group, indexInGroup, folder, fileName, start, durationMs, fileSize);
  }
};

// The row bookkeeping both lists share. Their rows differ in type, so each derived list owns its
// vector and reaches it through ClearRows and RowCount.
template <typename Base>
class FakeList : public Base {
 public:
  // Rows and highlights go together, since a highlight left behind would point at a row that no
  // longer exists. ensuredVisible and deleteAllCount are kept, so they cover the whole test across
  // refills.
  void DeleteAllItems() override {
    ++deleteAllCount;
    ClearRows();
    highlighted.clear();
  }
  void SetDropHighlight(int row, bool on) override {
    // An index outside the current rows is ignored: with three rows, 0 to 2 are accepted while -1
    // and 3 change nothing. Rows must therefore be added before they can be highlighted.
    if (row < 0 || row >= RowCount()) return;
    if (on)
      highlighted.insert(row);
    else
      highlighted.erase(row);
  }
  void EnsureVisible(int row) override { ensuredVisible.push_back(row); }

  std::set<int> highlighted;
  std::vector<int> ensuredVisible;
  int deleteAllCount = 0;

 protected:
  virtual void ClearRows() = 0;
  virtual int RowCount() const = 0;
};

class FakeGroupList : public FakeList<IGroupListCtrl> {
 public:
  int AddGroupItem(int group, const std::string& resolution, int64_t start, uint64_t totalMs,
                   uint64_t totalSize, uint8_t flags) override {
    rows.push_back({group, resolution, start, totalMs, totalSize, flags});
    return 1;
  }
  bool GetCheck(int row) const override { return checked.count(row) > 0; }
  // Stores the numbers GetCheck later looks up as rows, adding to earlier ticks. They are not
  // checked against rows, so a tick may be set before its row exists, but the next DeleteAllItems
  // drops it.
  void Tick(std::initializer_list<int> groups) { checked.insert(groups); }

  std::vector<GroupRow> rows;
  std::set<int> checked;

 protected:
  void ClearRows() override {
    rows.clear();
    checked.clear();
  }
  int RowCount() const override { return static_cast<int>(rows.size()); }
};

class FakeFileList : public FakeList<IFileListCtrl> {
 public:
  int AddFileItem(int group, int indexInGroup, const std::string& folder,
                  const std::string& fileName, int64_t start, uint32_t durationMs,
                  uint64_t fileSize, uint8_t flags) override {
    rows.push_back({group, indexInGroup, folder, fileName, start, durationMs, fileSize, flags});
    return 1;
  }
  std::vector<FileRow> rows;

 protected:
  void ClearRows() override { rows.clear(); }
  int RowCount() const override { return static_cast<int>(rows.size()); }
};

// Every call as one line of text, e.g. "SetRange(0,2)", in order.
class FakeChart : public IGSensorCtrl {
 public:
  void ClearData() override {
    samples = 0;
    Log("ClearData()");
  }
  bool AddSamples(const GSensorPoint*, size_t count) override {
    if (count == 0) return false;
    samples += count;
    Log("AddSamples(" + std::to_string(count) + ")");
    return true;
  }
  void UpdateTimeBase() override { Log("UpdateTimeBase()"); }
  void SetSampleRate(double perMs) override { Log("SetSampleRate(" + Num(perMs) + ")"); }
  void SetRange(double sensor, double display) override {
    Log("SetRange(" + Num(sensor) + "," + Num(display) + ")");
  }
  void SetPixelsPerMs(double v) override { Log("SetPixelsPerMs(" + Num(v) + ")"); }
  void SetWindowMode(int mode) override { Log("SetWindowMode(" + std::to_string(mode) + ")"); }
  void SetCurrentTime(int ms) override { Log("SetCurrentTime(" + std::to_string(ms) + ")"); }
  void SetIdle(bool idle) override { Log(idle ? "SetIdle(1)" : "SetIdle(0)"); }
  void Repaint() override { Log("Repaint()"); }

  // %g keeps six significant digits and drops trailing zeros, so 2.0 is logged as "2" and 0.05 as
  // "0.05". Expected strings in tests must use that form.
  static std::string Num(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%g", v);
    return buf;
  }
  void Log(const std::string& call) { calls.push_back(call); }

  std::vector<std::string> calls;
  size_t samples = 0;
};

struct MapMove {
  double latitude, longitude, heading;
};

// Keeps the statements the page would run (the map's own texts for the typed calls) and, apart
// from them, every marker move in decimal degrees.
class FakeMap : public CStatementMap {
 public:
  bool RunScript(const std::string& statement) override {
    statements.push_back(statement);
    return true;
  }
  bool MovePos(double latitude, double longitude, double heading) override {
    moves.push_back({latitude, longitude, heading});
    return true;
  }
  void Reset() {
    statements.clear();
    moves.clear();
  }
  // Adds both vectors because a marker move is not in statements. The order between a move and a
  // statement is not recorded.
  size_t Calls() const { return statements.size() + moves.size(); }

  std::vector<std::string> statements;
  std::vector<MapMove> moves;
};

class FakeSpeedLabel : public ISpeedLabelStatic {
 public:
  int SetSpeed(int kmh, bool valid) override {
    speeds.push_back({kmh, valid});
    return 1;
  }
  struct Speed {
    int kmh;
    bool valid;
  };
  std::vector<Speed> speeds;
};

// "dir <degrees>" for SetDirection, "img <n>" for SetImageIndex.
class FakeCompass : public ICompassStatic {
 public:
  int SetDirection(int degrees) override {
    calls.push_back("dir " + std::to_string(degrees));
    return 1;
  }
  int SetImageIndex(int index) override {
    calls.push_back("img " + std::to_string(index));
    return 1;
  }
  std::vector<std::string> calls;
};

struct MessageShown {
  std::string text;
  std::string caption;
  MsgBoxButtons buttons;
  MsgBoxIcon icon;
};

// Questions are answered from answers in order, then with defaultAnswer.
class FakeMainWnd : public IMainWnd {
 public:
  MsgBoxResult MessageBox(const std::string& text, const std::string& caption,
                          MsgBoxButtons buttons, MsgBoxIcon icon) override {
    // The message is recorded before an answer is chosen, so unscripted questions show up too.
    // With two answers queued, the third call and later ones get defaultAnswer.
    messages.push_back({text, caption, buttons, icon});
    if (answers.empty()) return defaultAnswer;
    MsgBoxResult r = answers.front();
    answers.pop_front();
    return r;
  }
  // Hiding discards the percentage: (40, true) records 40, while (40, false) records -1.
  void ShowProgress(int percent, bool show) override { progress.push_back(show ? percent : -1); }

  std::vector<MessageShown> messages;
  std::deque<MsgBoxResult> answers;
  MsgBoxResult defaultAnswer = MsgBoxResult::Ok;
  std::vector<int> progress;  // -1 = hidden
  // The instruments, which follow the positions beside the window (FakeViews::Attach).
  FakeSpeedLabel speed;
  FakeCompass compass;
};

class FakeScanCount : public IScanCountDisplay {
 public:
  void SetCount(int count) override { counts.push_back(count); }
  std::vector<int> counts;
};

// One of each, attached to a library with Attach: the lists, the window and the scan count to
// the library, the chart, map and instruments as followers of a position sync of its own.
struct FakeViews {
  FakeViews();
  ~FakeViews();

  // Attach hands out the addresses of these members, so the object must stay in place and alive
  // for as long as the library may call its views.
  FakeGroupList groups;
  FakeFileList files;
  FakeChart chart;
  FakeMap map;
  FakeMainWnd main;
  FakeScanCount scan;

  void Attach(CVideoMountMgr& library);
  // Only the lists, the window and the scan count: the positions come from elsewhere (a
  // playback session), whose observers Followers() gives.
  void AttachLists(CVideoMountMgr& library);
  std::vector<IPositionObserver*> Followers() const;
  // The position sync of the library attached last (Attach).
  CPositionSync& Sync() { return *sync; }

 private:
  std::unique_ptr<CPositionSync> sync;
  std::vector<std::unique_ptr<IPositionObserver>> followers;
};

}  // namespace tarvik::test
