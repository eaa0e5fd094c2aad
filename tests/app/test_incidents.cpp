// SPDX-License-Identifier: GPL-3.0-or-later
// Incidents in the real window on the demo card, driven with real X input under a window
// manager: the marks on the seek slider and the chart, N / P, the incidents list (key I and
// the trip's context menu) against `tarvik-cli events --json`, and clips saved from the list
// checked with ffprobe.
#include <QAbstractButton>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeyEvent>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>

#include "app/appstrings.h"
#include "app/clipsavecommand.h"
#include "app/incidentcommands.h"
#include "app/incidentsdialog.h"
#include "app/playbackreadouts.h"
#include "searchgate.h"
#include "stringids.h"
#include "widgets/gsensorctrl.h"
#include "widgets/incidentmarks.h"
#include "widgets/tarvikgrouplistctrl.h"
#include "widgets/triptimeline.h"
#include "widgets/videoslider.h"
#include "windowtestutil.h"
#include "xdisplay.h"

using namespace windowtest;
namespace fs = std::filesystem;

namespace {

void XdoTool(const QStringList& args) {
  ASSERT_EQ(QProcess::execute(QStringLiteral("xdotool"), args), 0) << args.join(' ').toStdString();
}

// Counts the keys let go anywhere in the application.
class KeyReleases : public QObject {
 public:
  KeyReleases() { QCoreApplication::instance()->installEventFilter(this); }
  int count = 0;

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override {
    if (e->type() == QEvent::KeyRelease && !static_cast<QKeyEvent*>(e)->isAutoRepeat()) ++count;
    return QObject::eventFilter(watched, e);
  }
};

// A key pressed on the keyboard, into window; back once the window has taken it (the server
// sends the press before the release, and the release has come).
void PressKey(QWidget* window, const char* key) {
  Activate(window);
  KeyReleases releases;
  XdoTool({"key", key});
  ASSERT_TRUE(WaitFor([&] { return releases.count > 0; })) << key;
}

// One xdotool run: the server takes the move and the clicks in order. (Its --sync waits for a
// move that never comes when the pointer already stands there.)
void ClickAt(QPoint global, int button = 1, int count = 1) {
  XdoTool({"mousemove", QString::number(global.x()), QString::number(global.y()), "click",
           "--repeat", QString::number(count), "--delay", "80", QString::number(button)});
}

// A point of a widget on the screen, from its window's geometry: the frameless main window,
// whose native windows Qt re-creates when it hosts the map page, may answer mapToGlobal with
// its window-relative position.
QPoint Global(const QWidget* widget, QPoint local) {
  const QWidget* top = widget->window();
  return top->geometry().topLeft() + widget->mapTo(top, local);
}

std::string FileName(const std::string& path) { return fs::path(path).filename().string(); }

// ffprobe's answer about one entry of a file, e.g. "format=duration".
std::string Probe(const std::string& path, const std::string& entries,
                  const std::string& select = {}) {
  std::vector<std::string> argv = {"/usr/bin/ffprobe", "-v", "error"};
  if (!select.empty()) argv.insert(argv.end(), {"-select_streams", select});
  argv.insert(argv.end(), {"-show_entries", entries, "-of", "default=nw=1:nk=1", path});
  return tarvik::test::RunProcess(argv).out;
}

// N counts from where playback would show the incident (3 s ahead), P from where it is: a jump
// lands 3 s early, and the next N or P must move on from that incident, not find it again.
TEST(IncidentJumps, NextAndPreviousFromAPosition) {
  std::vector<Incident> list(3);
  list[0].llTripMs = 10000;
  list[1].llTripMs = 20000;
  list[2].llTripMs = 20000;  // two kinds at one moment
  struct Case {
    int64_t at;
    bool forward;
    int index;
  } const cases[] = {
      {0, true, 0},      {6000, true, 0},   {7000, true, 1},  // just after a jump to #0
      {17000, true, -1}, {17000, false, 0}, {7000, false, -1},
      {25000, false, 2}, {10600, false, 0}, {10400, false, -1},
  };
  for (const Case& c : cases)
    EXPECT_EQ(CIncidentCommands::IncidentToJumpTo(list, c.at, c.forward), c.index)
        << c.at << (c.forward ? " N" : " P");
}

// The search itself, without a window: a search asked for under other settings overtakes the
// one under way, whose result is dropped; asking again for what is being searched starts
// nothing; only the newest settings' result comes.
TEST(IncidentSearch, ASearchUnderOldSettingsIsDropped) {
  CVideoMountMgr library;
  library.Init(nullptr, nullptr, nullptr);
  ASSERT_EQ(library.Open(DemoCard(), ""), 1);
  const int trip = 1;  // the hard stop in FILE0007
  IncidentThresholds loose;
  loose.dblSpeedChangeKmh = 100;  // neither by GPS nor by the G-sensor a braking
  loose.dblHorizontalG = 10;
  const std::string before = CIncidentSearch::ThresholdsKey({});
  const std::string after = CIncidentSearch::ThresholdsKey(loose);
  ASSERT_NE(before, after);
  CIncidentSearch search;
  std::vector<std::pair<std::string, size_t>> found;
  QObject::connect(&search, &CIncidentSearch::found,
                   [&](int, const std::string& key, const TripIncidents& result) {
                     found.emplace_back(key, result.incidents.size());
                   });
  {
    SearchGate gate(search);
    search.Request(library, trip, {}, before, {trip});
    ASSERT_TRUE(WaitFor([&] { return gate.Held() == trip; }));
    search.Request(library, trip, loose, after, {trip});
    search.Request(library, trip, loose, after, {trip});
    EXPECT_EQ(search.StartedSearches(), 2);
    gate.Open();
    ASSERT_TRUE(WaitFor([&] { return !search.IsSearching(); }));
  }
  EXPECT_EQ(search.DroppedResults(), 1);
  EXPECT_EQ(found, (std::vector<std::pair<std::string, size_t>>{{after, 0}}));
  // Under the first settings again: the hard stop.
  search.Request(library, trip, {}, before, {trip});
  ASSERT_TRUE(WaitFor([&] { return !search.IsSearching(); }));
  EXPECT_EQ(found.back(), (std::pair<std::string, size_t>{before, 1}));
}

class Incidents : public WindowManagerSuite {
 protected:
  void SetUp() override {
    w = MakeWindow();
    card = DemoCard();
    w->OpenPath(QString::fromStdString(card));
    ASSERT_TRUE(WaitPlaying(*w));
    ASSERT_EQ(w->GetLibrary().GetCurrentFile(), 0);
    incidents = w->GetIncidentCommands();
    slider = static_cast<CVideoSlider*>(w->GetControl(IDC_SEEK));
    chart = static_cast<CGSensorCtrl*>(w->GetControl(IDC_GSENSOR));
  }

  int IndexOf(const std::string& name) {
    const auto& files = w->GetLibrary().GetFiles();
    for (size_t i = 0; i < files.size(); ++i)
      if (files[i].strFileName == name) return static_cast<int>(i);
    return -1;
  }

  // Playing recording `recording` at about ms: a seek to it is pending or done.
  bool WaitPlayingAt(int recording, int64_t ms) {
    return WaitFor([&] {
      if (w->GetLibrary().GetCurrentFile() != recording || incidents->IsSeekPending()) return false;
      // Asked of the engine (still on its way or waiting for the timer), or already there.
      if (w->GetSeekInFlight() == ms || w->GetSeekTarget() == ms) return true;
      const int64_t time = Engine(*w).GetTime();
      return w->GetSeekInFlight() == 0 && w->GetSeekTarget() == 0 && time >= ms - 100 &&
             time < ms + 2500;
    });
  }

  std::unique_ptr<TestDlg> w;
  std::string card;
  CIncidentCommands* incidents = nullptr;
  CVideoSlider* slider = nullptr;
  CGSensorCtrl* chart = nullptr;
};

// N goes across the trip's recordings to 3 s before the knock in the locked FILG0003, whose
// marks then show on the slider and the chart; P from the end of it comes back to the same
// place within the recording.
TEST_F(Incidents, MarksAndNextPreviousKeys) {
  // FILE0001 has no incident: no marks, nothing for assistive technology either.
  EXPECT_TRUE(slider->GetIncidentMarks().marks.empty());
  EXPECT_TRUE(slider->accessibleDescription().isEmpty());

  PressKey(w.get(), "n");
  const int knock = IndexOf("FILG0003.MP4");
  ASSERT_TRUE(WaitPlayingAt(knock, 1200)) << w->GetLibrary().GetCurrentFile();

  // The impact and the camera's lock, both at 4.2 s: one moment, one mark in the impact's colour.
  const IncidentMarkSet& marks = slider->GetIncidentMarks();
  ASSERT_EQ(marks.marks.size(), 1u);
  EXPECT_EQ(marks.marks[0].kind, IncidentKind::Impact);
  EXPECT_DOUBLE_EQ(marks.marks[0].dblMs, 4200);
  // Its tooltip names both ("Impact · locked").
  Incident joined;
  joined.bLocked = true;
  const QString both = CIncidentsDialog::KindText(joined);
  EXPECT_NE(both, Lang(IncidentKindStringId(IncidentKind::Impact)));
  EXPECT_TRUE(both.contains(Lang(IncidentKindStringId(IncidentKind::Impact))));
  EXPECT_TRUE(marks.marks[0].strToolTip.startsWith(both))
      << marks.marks[0].strToolTip.toStdString();
  const QRect channel = slider->ChannelRect();
  const double length = w->GetLibrary().GetFiles()[knock].info.uiDurationMs;
  const int x =
      channel.left() + static_cast<int>((channel.right() - channel.left()) * 4200 / length);
  EXPECT_EQ(slider->IncidentMarkXs(), (std::vector<int>{x}));
  const QImage shown = slider->grab().toImage();
  EXPECT_EQ(shown.pixelColor(x, slider->height() / 2), IncidentKindColour(IncidentKind::Impact));
  EXPECT_TRUE(
      slider->accessibleDescription().contains(Lang(IncidentKindStringId(IncidentKind::Impact))))
      << slider->accessibleDescription().toStdString();
  EXPECT_TRUE(slider->accessibleDescription().contains("0:04"));

  EXPECT_EQ(chart->GetIncidentMarks().marks.size(), 1u);
  EXPECT_EQ(chart->accessibleDescription(), slider->accessibleDescription());
  const std::vector<int> chartXs = chart->IncidentMarkXs();
  ASSERT_EQ(chartXs.size(), 1u);
  EXPECT_GT(chartXs[0], chart->GetPlotRect().left());
  EXPECT_LT(chartXs[0], chart->GetPlotRect().right());
  const QImage plotted = chart->grab().toImage();
  EXPECT_EQ(plotted.pixelColor(chartXs[0], chart->GetPlotRect().top() - 3),
            IncidentKindColour(IncidentKind::Impact));

  // Nothing after it in this trip: N stays.
  PressKey(w.get(), "n");
  EXPECT_EQ(w->GetLibrary().GetCurrentFile(), knock);

  // To the end of the recording with the arrow keys, then P: back to 3 s before the knock,
  // by a seek within the recording.
  PressKey(w.get(), "Right");
  PressKey(w.get(), "Right");
  ASSERT_TRUE(WaitFor([&] {
    return w->GetSeekTarget() == 0 && w->GetSeekInFlight() == 0 && Engine(*w).GetTime() > 6000;
  }));
  PressKey(w.get(), "p");
  EXPECT_TRUE(WaitPlayingAt(knock, 1200));

  // Another trip has other marks: the hard stop in FILE0007.
  Send(w.get(), WM_FILE_DBLCLK, IndexOf("FILE0007.MP4"));
  ASSERT_TRUE(WaitPlaying(*w));
  // Once that trip's search has ended.
  ASSERT_TRUE(WaitFor([&] { return !slider->GetIncidentMarks().marks.empty(); }));
  ASSERT_EQ(slider->GetIncidentMarks().marks.size(), 1u);
  EXPECT_EQ(slider->GetIncidentMarks().marks[0].kind, IncidentKind::HardBraking);
  EXPECT_EQ(chart->GetIncidentMarks().marks.size(), 1u);
}

// While a trip is searched the window plays, takes keys and runs its timers; the list opens at
// once and says it is searching, N waits for the search, and however many views ask, the trip
// is searched once. When the search ends, the slider, the timeline and the list show its
// incidents and N goes to the hard stop.
TEST_F(Incidents, TheWindowGoesOnWhileATripIsSearched) {
  ASSERT_TRUE(WaitFor([&] { return !incidents->IsSearching(); }));
  CIncidentSearch& search = incidents->GetSearch();
  SearchGate gate(search);
  const int started = search.StartedSearches();
  const int first = IndexOf("MOVI0005.MOV"), stop = IndexOf("FILE0007.MP4");
  const int trip = w->GetLibrary().GetNodes()[first].iGroup;
  ASSERT_EQ(w->GetLibrary().GetNodes()[stop].iGroup, trip);
  CTripTimeline& timeline = *w->GetReadouts()->Timeline();

  Send(w.get(), WM_FILE_DBLCLK, first);
  ASSERT_TRUE(WaitFor([&] { return gate.Held() == trip; }));
  ASSERT_TRUE(WaitPlaying(*w)) << "the recording plays while its trip is searched";
  // Paused, so that N below counts from where it was pressed however long the test takes.
  w->OnPlayPause();
  ASSERT_TRUE(WaitFor([&] { return Engine(*w).GetState() == libvlc_Paused; }));
  EXPECT_TRUE(incidents->IsSearching(trip));
  EXPECT_TRUE(slider->GetIncidentMarks().marks.empty());
  EXPECT_TRUE(timeline.GetMarks().marks.empty());

  // N before I: the list, once open, would have the keys.
  PressKey(w.get(), "n");
  EXPECT_EQ(w->GetLibrary().GetCurrentFile(), first);
  PressKey(w.get(), "i");
  ASSERT_TRUE(
      WaitFor([&] { return incidents->GetDialog() && incidents->GetDialog()->isVisible(); }));
  CIncidentsDialog* dialog = incidents->GetDialog();
  QTreeWidget* list = dialog->GetList();
  ASSERT_EQ(list->topLevelItemCount(), 1);
  EXPECT_EQ(list->topLevelItem(0)->text(0), Lang(textid::kIncidentsSearching));
  EXPECT_EQ(dialog->SelectedIncident(), -1);
  EXPECT_EQ(dialog->GetGroup(), trip);
  int ticks = 0;
  QTimer timer;
  QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
  timer.start(20);
  EXPECT_TRUE(WaitFor([&] { return ticks >= 3; }));
  // All of that while the one search of the trip waited.
  EXPECT_EQ(gate.Held(), trip);
  EXPECT_EQ(search.StartedSearches(), started + 1);

  gate.Open();
  ASSERT_TRUE(WaitPlayingAt(stop, 6100 - CIncidentCommands::kLeadMs))
      << w->GetLibrary().GetCurrentFile() << " at " << Engine(*w).GetTime() << ", state "
      << Engine(*w).GetState() << (incidents->IsSearching() ? ", searching" : "");
  ASSERT_TRUE(WaitFor([&] { return slider->GetIncidentMarks().marks.size() == 1; }));
  EXPECT_EQ(slider->GetIncidentMarks().marks[0].kind, IncidentKind::HardBraking);
  EXPECT_EQ(timeline.GetMarks().marks.size(), 1u);
  ASSERT_EQ(list->topLevelItemCount(), 1);
  EXPECT_EQ(list->topLevelItem(0)->text(CIncidentsDialog::kColRecording),
            QStringLiteral("FILE0007.MP4"));
  EXPECT_EQ(dialog->SelectedIncident(), 0);
  EXPECT_EQ(search.StartedSearches(), started + 1);
}

// A trip left while it is searched: its search stops before the next recording and what it
// found so far is dropped, so the trip is searched afresh, and whole, when it is played again.
TEST_F(Incidents, ASearchOvertakenByAnotherTripIsDropped) {
  ASSERT_TRUE(WaitFor([&] { return !incidents->IsSearching(); }));
  CIncidentSearch& search = incidents->GetSearch();
  std::vector<std::pair<int, size_t>> found;
  QObject::connect(&search, &CIncidentSearch::found,
                   [&](int group, const std::string&, const TripIncidents& result) {
                     found.emplace_back(group, result.incidents.size());
                   });
  const int dropped = search.DroppedResults();
  const int stop = IndexOf("FILE0007.MP4"), other = IndexOf("FILE0009.MP4");
  const int trip = w->GetLibrary().GetNodes()[stop].iGroup;
  const int otherTrip = w->GetLibrary().GetNodes()[other].iGroup;
  ASSERT_NE(trip, otherTrip);
  {
    SearchGate gate(search);
    Send(w.get(), WM_FILE_DBLCLK, IndexOf("MOVI0005.MOV"));
    ASSERT_TRUE(WaitFor([&] { return gate.Held() == trip; }));
    ASSERT_TRUE(WaitPlaying(*w));
    Send(w.get(), WM_FILE_DBLCLK, other);
    ASSERT_TRUE(WaitFor([&] { return incidents->IsSearching(otherTrip); }));
    EXPECT_FALSE(incidents->IsSearching(trip));
    gate.Open();
    ASSERT_TRUE(WaitFor([&] { return !incidents->IsSearching(); }));
    EXPECT_EQ(search.DroppedResults(), dropped + 1);
    // One recording of the left trip was read, all three of the other.
    const std::vector<std::pair<int, int>> reads = gate.Reads();
    EXPECT_EQ(std::count_if(reads.begin(), reads.end(), [&](auto r) { return r.first == trip; }),
              1);
    EXPECT_EQ(
        std::count_if(reads.begin(), reads.end(), [&](auto r) { return r.first == otherTrip; }), 3);
  }
  EXPECT_EQ(found, (std::vector<std::pair<int, size_t>>{{otherTrip, 0}}));

  ASSERT_TRUE(WaitPlaying(*w));
  Send(w.get(), WM_FILE_DBLCLK, stop);
  ASSERT_TRUE(WaitFor([&] { return slider->GetIncidentMarks().marks.size() == 1; }));
  EXPECT_EQ(found.back(), (std::pair<int, size_t>{trip, 1}));
}

struct CliRow {
  int trip;
  std::string recording;
  int64_t ms;
  std::string kind;
  double strength;
  bool locked;
};

std::vector<CliRow> CliEvents(const std::string& card) {
  const auto r =
      tarvik::test::RunProcess({TARVIK_BINARY_DIR "/src/cli/tarvik-cli", "events", "--json", card});
  EXPECT_EQ(r.status, 0) << r.err;
  std::vector<CliRow> rows;
  for (const QJsonValue& v : QJsonDocument::fromJson(QByteArray::fromStdString(r.out)).array()) {
    const QJsonObject o = v.toObject();
    rows.push_back({o["trip"].toInt(), FileName(o["recording"].toString().toStdString()),
                    static_cast<int64_t>(o["ms"].toDouble()), o["kind"].toString().toStdString(),
                    o["strength"].toDouble(), o["locked"].toBool()});
  }
  return rows;
}

// The command line's name of the kind the list shows, "+locked" after it for a joined lock.
std::string KindName(const QString& shown) {
  for (int k = 0; k < kIncidentKindCount; ++k)
    for (bool locked : {false, true}) {
      Incident i;
      i.kind = static_cast<IncidentKind>(k);
      i.bLocked = locked;
      if (CIncidentsDialog::KindText(i) == shown)
        return std::string(IncidentKindName(i.kind)) + (locked ? "+locked" : "");
    }
  return "";
}

// Key I opens the list of the playing trip; the trip's context menu that of another. Every
// trip's rows are the command line's, and a double-click plays from 3 s before.
TEST_F(Incidents, ListMatchesTheCommandLineAndPlays) {
  // One row per moment: the knock that locked FILG0003 is one row, then the hard stop.
  const std::vector<CliRow> cli = CliEvents(card);
  ASSERT_EQ(cli.size(), 2u);
  EXPECT_TRUE(cli[0].locked);
  EXPECT_EQ(cli[0].recording, "FILG0003.MP4");

  PressKey(w.get(), "i");
  ASSERT_TRUE(
      WaitFor([&] { return incidents->GetDialog() && incidents->GetDialog()->isVisible(); }));
  CIncidentsDialog* dialog = incidents->GetDialog();
  EXPECT_EQ(dialog->GetGroup(), 0);
  QTreeWidget* list = dialog->GetList();
  EXPECT_EQ(list->accessibleName(), Lang(348));

  const int trips = static_cast<int>(w->GetLibrary().GetGroups().size());
  for (int group = 0; group < trips; ++group) {
    incidents->ShowList(group);
    ASSERT_TRUE(WaitFor([&] { return !incidents->IsSearching(group); })) << group;
    std::vector<CliRow> expected;
    for (const CliRow& r : cli)
      if (r.trip == group + 1) expected.push_back(r);
    const bool empty = expected.empty();
    ASSERT_EQ(list->topLevelItemCount(), empty ? 1 : static_cast<int>(expected.size())) << group;
    if (empty) {
      EXPECT_EQ(list->topLevelItem(0)->text(0), Lang(337));
      EXPECT_EQ(dialog->SelectedIncident(), -1);
      continue;
    }
    for (size_t i = 0; i < expected.size(); ++i) {
      const QTreeWidgetItem* item = list->topLevelItem(static_cast<int>(i));
      SCOPED_TRACE(group * 100 + i);
      EXPECT_EQ(item->text(CIncidentsDialog::kColRecording).toStdString(), expected[i].recording);
      EXPECT_EQ(item->text(CIncidentsDialog::kColPosition),
                QString::asprintf("0:%02d", static_cast<int>(expected[i].ms / 1000)));
      EXPECT_EQ(KindName(item->text(CIncidentsDialog::kColKind)),
                expected[i].kind + (expected[i].locked ? "+locked" : ""));
      EXPECT_EQ(item->text(CIncidentsDialog::kColStrength),
                QString::number(expected[i].strength, 'f', 2) + QStringLiteral(" \u00D7"));
      const QString peak = item->text(CIncidentsDialog::kColPeak);
      EXPECT_TRUE(peak.isEmpty() || !peak.endsWith(QStringLiteral(" g"))) << peak.toStdString();
    }
  }
  dialog->close();
  Activate(w.get());

  // The trip's context menu, by the mouse: the second trip's list.
  auto* groups = static_cast<CTarvikGroupListCtrl*>(w->GetControl(IDC_GROUP_LIST));
  const QRect row = groups->visualItemRect(groups->topLevelItem(1));
  QTimer menuClicker;
  bool clicked = false;
  menuClicker.setInterval(50);
  QObject::connect(&menuClicker, &QTimer::timeout, [&] {
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    if (!menu || clicked) return;
    for (QAction* action : menu->actions()) {
      if (action->text() != CIncidentCommands::ListMenuText()) continue;
      clicked = true;
      ClickAt(Global(menu, menu->actionGeometry(action).center()));
    }
  });
  menuClicker.start();
  ClickAt(Global(groups->viewport(), row.center()), 3);
  ASSERT_TRUE(WaitFor([&] { return dialog->isVisible() && dialog->GetGroup() == 1; }));
  menuClicker.stop();
  ASSERT_EQ(list->topLevelItemCount(), 1);
  // Named as the trip list names it; numbers under right-aligned captions.
  EXPECT_EQ(dialog->windowTitle(), Lang(326).replace(QStringLiteral("%s"), QStringLiteral("G1")));
  for (int column : {static_cast<int>(CIncidentsDialog::kColPeak),
                     static_cast<int>(CIncidentsDialog::kColStrength)}) {
    EXPECT_TRUE(list->headerItem()->textAlignment(column) & Qt::AlignRight) << column;
    EXPECT_TRUE(list->topLevelItem(0)->textAlignment(column) & Qt::AlignRight) << column;
  }

  // A double-click on the hard stop plays FILE0007 from 3 s before it.
  Activate(dialog);
  const QRect stop = list->visualItemRect(list->topLevelItem(0));
  ClickAt(Global(list->viewport(), stop.center()), 1, 2);
  EXPECT_TRUE(WaitPlayingAt(IndexOf("FILE0007.MP4"), cli[1].ms - 3000));
  // The list has gone off the picture the driver asked to watch.
  const QWidget* video = w->GetControl(IDC_VIDEO);
  const QRect picture(video->mapToGlobal(QPoint(0, 0)), video->size());
  EXPECT_TRUE(WaitFor([&] { return !dialog->frameGeometry().intersects(picture); }))
      << dialog->frameGeometry().x() << "," << dialog->frameGeometry().y();
}

// "Save clip…" in the list: the folder is asked for once and kept; the knock's clip is joined
// from three recordings, named after the locked one that holds the knock, starts at 0 and has
// picture and sound; the hard stop's clip says where it had to stop; a clip that cannot be
// written says why, and its folder is not kept.
TEST_F(Incidents, SaveClipFromTheList) {
  QTemporaryDir folder;
  CAppSetting::GetInstance().SaveClipFolder("");
  int asked = 0;
  incidents->GetClipSaver().SetFolderChooser([&] {
    ++asked;
    return folder.path();
  });
  bool done = false;
  bool ok = false;
  QObject::connect(&incidents->GetClipSaver(), &CClipSaveCommand::finished, [&](bool result) {
    done = true;
    ok = result;
  });

  // Key C: a clip around the playing position, early in the first recording of a trip, so
  // the clip is cut short at the trip's start.
  w->boxes.clear();
  PressKey(w.get(), "c");
  ASSERT_TRUE(WaitFor([&] { return done; }, 60000));
  ASSERT_TRUE(ok);
  ASSERT_EQ(w->boxes.size(), 1u);
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(w->boxes[0].buttons, MsgBoxButtons::OkOpenFolder);
  EXPECT_NE(w->boxes[0].text.find("FILE0001_2026_06_12_08-30-00_CLIP.MP4"), std::string::npos)
      << w->boxes[0].text;
  EXPECT_NE(w->boxes[0].text.find(LangStd(342)), std::string::npos) << w->boxes[0].text;
  done = false;

  incidents->ShowList(0);
  ASSERT_TRUE(WaitFor([&] { return !incidents->IsSearching(0); }));
  CIncidentsDialog* dialog = incidents->GetDialog();
  Activate(dialog);
  QPushButton* save = nullptr;
  for (QPushButton* b : dialog->findChildren<QPushButton*>())
    if (b->text() == Lang(334)) save = b;
  ASSERT_NE(save, nullptr);
  w->boxes.clear();
  ClickAt(Global(save, save->rect().center()));
  ASSERT_TRUE(WaitFor([&] { return done; }, 60000));
  ASSERT_TRUE(ok);
  ASSERT_EQ(w->boxes.size(), 1u);
  EXPECT_EQ(asked, 1) << "the folder is asked for once";
  const std::string message = w->boxes[0].text;
  EXPECT_NE(message.find("FILG0003_2026_06_12_08-30-14_CLIP.MP4"), std::string::npos) << message;
  EXPECT_NE(message.find(SubstitutePath(LangStd(341), "3")), std::string::npos) << message;
  // The key-frame lead is in the message.
  EXPECT_NE(message.find(LangStd(339).substr(0, 10)), std::string::npos) << message;

  const std::string video = folder.path().toStdString() + "/FILG0003_2026_06_12_08-30-14_CLIP.MP4";
  ASSERT_TRUE(fs::exists(video));
  EXPECT_TRUE(fs::exists(folder.path().toStdString() + "/FILG0003_2026_06_12_08-30-14_CLIP.GPX"));
  EXPECT_TRUE(fs::exists(folder.path().toStdString() + "/FILG0003_2026_06_12_08-30-14_CLIP.CSV"));
  const double duration = std::stod(Probe(video, "format=duration"));
  EXPECT_NEAR(duration, 20.0, 1.0);
  EXPECT_EQ(Probe(video, "stream=codec_type"), "video\naudio\n");
  EXPECT_NEAR(std::stod(Probe(video, "format=start_time")), 0.0, 0.05);
  // The board went away again.
  EXPECT_FALSE(w->GetControl(IDC_STATUS_BOARD)->isVisible());

  // The hard stop: the span begins in the AVI recording before it, whose picture is smaller
  // (1280x720), so the clip starts where FILE0007 begins (the stop stays in it) and says so.
  QTemporaryDir second;
  CAppSetting::GetInstance().SaveClipFolder(second.path().toStdString());  // as the settings do
  incidents->ShowList(1);
  ASSERT_TRUE(WaitFor([&] { return !incidents->IsSearching(1); }));
  done = false;
  w->boxes.clear();
  ClickAt(Global(save, save->rect().center()));
  ASSERT_TRUE(WaitFor([&] { return done; }, 60000));
  EXPECT_TRUE(ok);
  ASSERT_EQ(w->boxes.size(), 1u);
  EXPECT_NE(w->boxes[0].text.find(SubstitutePath(LangStd(351), "FILE0007.MP4")), std::string::npos)
      << w->boxes[0].text;
  const std::string stop = second.path().toStdString() + "/FILE0007_2026_06_12_09-00-20_CLIP.MP4";
  ASSERT_TRUE(fs::exists(stop));
  EXPECT_GT(std::stod(Probe(stop, "format=duration")), 5.0);

  EXPECT_EQ(asked, 1);
  // A folder nothing can be written into: the reason is said, the board is gone.
  CAppSetting::GetInstance().SaveClipFolder("");
  incidents->GetClipSaver().SetFolderChooser([] { return QStringLiteral("/proc/self"); });
  done = false;
  w->boxes.clear();
  ClickAt(Global(save, save->rect().center()));
  ASSERT_TRUE(WaitFor([&] { return done; }, 60000));
  EXPECT_FALSE(ok);
  ASSERT_EQ(w->boxes.size(), 1u);
  const std::string failed = SubstitutePath(LangStd(344), "");
  EXPECT_EQ(w->boxes[0].text.rfind(failed, 0), 0u) << w->boxes[0].text;
  EXPECT_GT(w->boxes[0].text.size(), failed.size() + 3);
  EXPECT_EQ(w->boxes[0].buttons, MsgBoxButtons::Ok);
  EXPECT_FALSE(w->GetControl(IDC_STATUS_BOARD)->isVisible());
  EXPECT_EQ(CAppSetting::GetInstance().ReadClipFolder(), "") << "a folder that took no clip";
}

}  // namespace
