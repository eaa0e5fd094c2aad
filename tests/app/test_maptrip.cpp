// SPDX-License-Identifier: GPL-3.0-or-later
// The whole trip on the OpenStreetMap page of the real window: the route of every recording of
// the playing trip, speed-coloured with a legend, fitted once per trip, and a real click on it
// (X input) that plays the recording and time nearest to the clicked place.
#include <QProcess>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineView>
#include <cmath>

#include "app/appstrings.h"
#include "app/helpdialog.h"
#include "app/incidentcommands.h"
#include "core/commonutil.h"
#include "core/recording/telemetryblocks.h"
#include "map/browserclient.h"
#include "map/cefhtmlmap.h"
#include "map/mappage.h"
#include "recordingcard.h"
#include "searchgate.h"
#include "widgets/tarvikgrouplistctrl.h"
#include "windowtestutil.h"

using namespace windowtest;

namespace {

QVariant Eval(CCefHtmlMap& map, const QString& js) {
  QVariant result;
  bool done = false;
  map.GetClient()->GetPage()->runJavaScript(js, QWebEngineScript::MainWorld,
                                            [&](const QVariant& v) {
                                              result = v;
                                              done = true;
                                            });
  EXPECT_TRUE(WaitFor([&] { return done; }));
  return result;
}

QVariantMap Trip(CCefHtmlMap& map) {
  return Eval(map,
              "typeof tarvikState === 'function' && tarvikState(false).ready ? "
              "tarvikState(false).trip : null")
      .toMap();
}

TEST(MapTrip, TheWholeTripIsDrawnAndAClickOnItPlaysThere) {
  auto w = MakeWindow();
  // The trip's incidents are held back until its route is on the page: they follow it there.
  auto gate =
      std::make_unique<SearchGate>(CTarvikDlgTestAccess::GetIncidentCommands(*w)->GetSearch());
  w->openMode = 1;
  w->openPath = DemoCard();
  CTarvikDlgTestAccess::WindowCommands(*w).Open();
  ASSERT_TRUE(WaitPlaying(*w));
  auto* map = dynamic_cast<CCefHtmlMap*>(w->GetHtmlMap());
  ASSERT_NE(map, nullptr);
  CVideoMountMgr& library = w->GetLibrary();
  const int current = library.GetCurrentFile();
  const CGroupListNode& group = library.GetGroups()[library.GetNodes()[current].iGroup];
  ASSERT_GE(group.nFiles, 2) << "the demo card's first trip has several recordings";

  // What the page must show: every valid fix of every recording of the trip, and how many of
  // them fall into each speed colour.
  int valid = 0;
  std::vector<int> colours(7, 0);
  struct Place {
    int file;
    int fix;
    double latitude, longitude;
  };
  std::vector<Place> places;
  for (int i = group.iFirstFile; i < group.iFirstFile + group.nFiles; ++i) {
    std::vector<TelemetryFix> fixes;
    std::string error;
    ASSERT_TRUE(library.ReadGpsFixes(i, fixes, error)) << error;
    for (size_t k = 0; k < fixes.size(); ++k) {
      const double lat = fixes[k].latitude, lon = fixes[k].longitude;
      if (!fixes[k].valid || !std::isfinite(lat) || !std::isfinite(lon)) continue;
      ++valid;
      const int steps[] = {20, 40, 60, 80, 100, 120};
      int b = 0;
      while (b < 6 && fixes[k].speedKmh >= steps[b]) ++b;
      ++colours[b];
      places.push_back({i, static_cast<int>(k), lat, lon});
    }
  }
  ASSERT_GT(valid, 0);
  QVariantMap trip;
  ASSERT_TRUE(WaitFor([&] {
    trip = Trip(*map);
    return trip["count"].toInt() == valid && trip["draws"].toInt() > 0;
  })) << trip["count"].toInt()
      << " of " << valid;
  EXPECT_EQ(trip["current"].toInt(), current);
  EXPECT_EQ(trip["fits"].toInt(), 1);
  QVariantList shown = trip["colours"].toList();
  ASSERT_EQ(shown.size(), 7);
  for (int b = 0; b < 7; ++b) EXPECT_EQ(shown[b].toInt(), colours[b]) << "colour " << b;
  EXPECT_TRUE(trip["legend"].toString().startsWith("km/h"))
      << trip["legend"].toString().toStdString();
  EXPECT_EQ(trip["incidents"].toInt(), 0);
  gate.reset();
  // The trip's incidents (the demo card's first trip holds the locked, knocked recording) are
  // markers on the route.
  const int tripGroup = library.GetNodes()[current].iGroup;
  ASSERT_TRUE(WaitFor(
      [&] { return !CTarvikDlgTestAccess::GetIncidentCommands(*w)->IsSearching(tripGroup); }));
  const size_t incidents =
      CTarvikDlgTestAccess::GetIncidentCommands(*w)->GetTripIncidents(tripGroup).size();
  ASSERT_GT(incidents, 0u);
  EXPECT_TRUE(WaitFor([&] { return Trip(*map)["incidents"].toInt() == int(incidents); }))
      << Trip(*map)["incidents"].toInt() << " markers for " << incidents << " incidents";

  // Pause, so the map stays where it is, and click on a fix of another recording of the trip.
  w->Session().PlayPause();
  ASSERT_TRUE(WaitFor([&] { return Engine(*w).GetState() == 4; }));
  // A click on the speed read-out switches its unit; the legend follows at once (paused, no
  // other recording comes to send the trip again), and back.
  QWidget* speed = w->GetControl(IDC_SPEED);
  ASSERT_NE(speed, nullptr);
  // Two points apart, so that the second click is not taken for a double-click.
  int dx = -speed->width() / 4;
  for (const char* unit : {"mph", "km/h"}) {
    const QPoint speedAt = speed->mapToGlobal(speed->rect().center() + QPoint(dx, 0));
    dx = -dx;
    QProcess::execute(QStringLiteral("xdotool"),
                      {QStringLiteral("mousemove"), QString::number(speedAt.x()),
                       QString::number(speedAt.y()), QStringLiteral("click"), QStringLiteral("1")});
    EXPECT_TRUE(WaitFor([&] { return Trip(*map)["legend"].toString().startsWith(unit); }))
        << unit << ": " << Trip(*map)["legend"].toString().toStdString();
  }
  const Place* target = nullptr;
  QPoint at;
  const QSize size = map->GetView()->size();
  for (const Place& p : places) {
    if (p.file == current || p.fix < 3) continue;
    QVariantList xy =
        Eval(*map, QStringLiteral("(function(){var p = map.latLngToContainerPoint([%1,%2]);"
                                  "return [p.x, p.y];})()")
                       .arg(p.latitude, 0, 'f', 7)
                       .arg(p.longitude, 0, 'f', 7))
            .toList();
    QPoint pt(qRound(xy.value(0).toDouble()), qRound(xy.value(1).toDouble()));
    if (pt.x() > 40 && pt.y() > 40 && pt.x() < size.width() - 40 && pt.y() < size.height() - 40) {
      target = &p;
      at = pt;
      break;
    }
  }
  ASSERT_NE(target, nullptr) << "no fix of another recording is in view";
  const QPoint global = map->GetView()->mapToGlobal(at);
  // The pointer resting on the route is told that a click plays there; off it, it is not.
  const QPoint off = map->GetView()->mapToGlobal(QPoint(size.width() - 5, 5));
  QProcess::execute(
      QStringLiteral("xdotool"),
      {QStringLiteral("mousemove"), QString::number(global.x() + 1), QString::number(global.y())});
  EXPECT_TRUE(WaitFor([&] { return Trip(*map)["hintShown"].toBool(); }));
  EXPECT_EQ(Trip(*map)["hintText"].toString(), Lang(CHelpDialog::kIdRouteTip));
  QProcess::execute(
      QStringLiteral("xdotool"),
      {QStringLiteral("mousemove"), QString::number(off.x()), QString::number(off.y())});
  EXPECT_TRUE(WaitFor([&] { return !Trip(*map)["hintShown"].toBool(); }));
  QProcess::execute(QStringLiteral("xdotool"),
                    {QStringLiteral("mousemove"), QString::number(global.x()),
                     QString::number(global.y()), QStringLiteral("click"), QStringLiteral("1")});
  const std::string wanted = library.GetFilePath(target->file);
  ASSERT_TRUE(WaitFor([&] { return w->Session().GetCurrentFile() == wanted; }, 30000))
      << w->Session().GetCurrentFile() << " instead of " << wanted;
  const double rate = GpsRateOf(library.GetFiles()[target->file].info);
  const int64_t expected = std::llround(target->fix * 1000.0 / rate);
  // Near the right time: the nearest route point may be a neighbouring fix.
  EXPECT_TRUE(WaitFor(
      [&] {
        return std::llabs(Engine(*w).GetTime() - expected) < 2500 &&
               w->Session().GetSeekTarget() == 0;
      },
      30000))
      << Engine(*w).GetTime() << " for " << expected;
  // Still the same trip: not fitted again, the user's view stays.
  trip = Trip(*map);
  EXPECT_EQ(trip["fits"].toInt(), 1);
  EXPECT_EQ(trip["current"].toInt(), target->file);
  map->GetView()->grab().save(QStringLiteral(TARVIK_BINARY_DIR "/map-trip.png"));
}

// Stop, and a delete, take the vehicle's marker off the page; the next fix puts it back. The
// recordings' media data is not a picture: the clock is driven by hand.
TEST(MapTrip, StopAndDeleteTakeTheVehicleOffTheMap) {
  QTemporaryDir dir;
  tarvik::test::RecordingSpec recipe;
  for (int i = 0; i < 10; ++i)
    recipe.fixes.push_back(tarvik::test::MakeFix(25.0 + i * 0.001, 121.5, 30, 40, 90, true));
  for (const char* name : {"FILE0001.MP4", "FILE0002.MP4"})
    tarvik::test::WriteRecording((dir.path() + "/" + name).toStdString(),
                                 name[7] == '1' ? 1781000000 : 1781000010, 10000, recipe);
  auto w = MakeWindow();
  w->OpenPath(dir.path());
  ASSERT_EQ(w->GetLibrary().GetFileCount(), 2);
  // The folder's countdown starts the first recording; stopped once it has.
  ASSERT_TRUE(WaitFor([&] {
    return w->Session().GetOpenCountdown() == 0 && !w->Session().GetCurrentFile().empty();
  }));
  w->Session().Stop();
  auto* map = dynamic_cast<CCefHtmlMap*>(w->GetHtmlMap());
  ASSERT_NE(map, nullptr);
  auto marker = [&] {
    return Eval(*map,
                "typeof tarvikState === 'function' && tarvikState(false).ready ? "
                "JSON.stringify(tarvikState(false).marker) : 'not ready'")
        .toString()
        .toStdString();
  };
  ASSERT_TRUE(WaitFor([&] { return marker() != "not ready"; }));
  auto playAt = [&](int ms) {
    w->Session().PostPlayerMessage(WM_PLAYER_TIME, ms);
    QCoreApplication::processEvents();
  };
  playAt(3500);
  EXPECT_TRUE(WaitFor([&] { return marker().find("[25.003") == 0; })) << marker();
  w->Session().Stop();
  EXPECT_TRUE(WaitFor([&] { return marker() == "null"; })) << marker();
  playAt(3500);
  EXPECT_TRUE(WaitFor([&] { return marker() != "null"; })) << marker();

  // The trip goes to the trash: nothing of it is on the map any more.
  static_cast<CTarvikGroupListCtrl*>(w->GetControl(IDC_GROUP_LIST))->SetCheck(0, true);
  CTarvikDlgTestAccess::WindowCommands(*w).Delete();
  EXPECT_EQ(w->GetLibrary().GetFileCount(), 0);
  EXPECT_TRUE(WaitFor([&] { return marker() == "null"; })) << marker();
}

}  // namespace

namespace {

Incident IncidentAt(int recording, int64_t ms, double strength = 1,
                    IncidentKind kind = IncidentKind::Impact) {
  Incident i;
  i.kind = kind;
  i.iRecording = recording;
  i.llMs = ms;
  i.dblStrength = strength;
  return i;
}

}  // namespace

// Markers sit on the nearest route point of their recording by time (the earlier one of two as
// near); an incident of a recording without route points, or of none, has no marker.
// A folder's first recording waits for the open countdown; its trip is on the map before that.
TEST(MapTrip, AFoldersTripIsDrawnWhileItsFirstRecordingWaits) {
  auto w = MakeWindow();
  auto* map = dynamic_cast<CCefHtmlMap*>(w->GetHtmlMap());
  ASSERT_NE(map, nullptr);
  ASSERT_TRUE(WaitFor([&] { return !Trip(*map).isEmpty(); })) << "the page never became ready";
  // The countdown never runs out here: the first recording stays queued.
  CTarvikDlgTestAccess::StopSessionTimers(*w);
  w->openMode = 1;
  w->openPath = DemoCard();
  CTarvikDlgTestAccess::WindowCommands(*w).Open();
  ASSERT_EQ(w->Session().GetOpenCountdown(), 5);
  CVideoMountMgr& library = w->GetLibrary();
  const CGroupListNode& group = library.GetGroups()[library.GetNodes()[0].iGroup];
  int valid = 0;
  for (int i = group.iFirstFile; i < group.iFirstFile + group.nFiles; ++i) {
    std::vector<TelemetryFix> fixes;
    std::string error;
    ASSERT_TRUE(library.ReadGpsFixes(i, fixes, error)) << error;
    for (const TelemetryFix& fix : fixes)
      if (fix.valid && std::isfinite(fix.latitude) && std::isfinite(fix.longitude)) ++valid;
  }
  ASSERT_GT(valid, 0);
  QVariantMap trip;
  EXPECT_TRUE(WaitFor([&] {
    trip = Trip(*map);
    return trip["count"].toInt() == valid && trip["draws"].toInt() > 0;
  })) << trip["count"].toInt()
      << " of " << valid;
  EXPECT_EQ(trip["current"].toInt(), 0);
  EXPECT_TRUE(w->Session().GetCurrentFile().empty())
      << "nothing is opened before the countdown ends";
  EXPECT_EQ(w->Session().GetOpenCountdown(), 5);
}

TEST(MapTripIncidents, EachSitsOnTheNearestPointOfItsRecording) {
  std::vector<TripPart> parts(2);
  parts[0].recording = 4;
  parts[1].recording = 7;
  for (int fix : {0, 2, 5, 9}) parts[0].points.push_back({48.0 + fix, 11.0, 50, fix});
  for (int fix : {0, 2, 5, 9}) parts[1].points.push_back({49.0 + fix, 12.0, 50, fix});
  auto rate = [](int recording) { return recording == 7 ? 10.0 : 1.0; };
  struct Row {
    int recording;
    int64_t ms;
    int fix;  // -1: no marker
  };
  for (const Row& row :
       {Row{4, 0, 0}, Row{4, 3000, 2}, Row{4, 3500, 2}, Row{4, 3600, 5}, Row{4, 20000, 9},
        Row{7, 450, 5}, Row{7, 100, 0}, Row{5, 1000, -1}, Row{-1, 1000, -1}}) {
    SCOPED_TRACE(std::to_string(row.recording) + " at " + std::to_string(row.ms));
    const auto placed = PlaceTripIncidents({IncidentAt(row.recording, row.ms)}, parts, rate,
                                           [](const Incident&) { return std::string("Knock"); });
    if (row.fix < 0) {
      EXPECT_TRUE(placed.empty());
      continue;
    }
    ASSERT_EQ(placed.size(), 1u);
    EXPECT_EQ(placed[0].fix, row.fix);
    EXPECT_EQ(placed[0].recording, row.recording);
    EXPECT_DOUBLE_EQ(placed[0].latitude, (row.recording == 7 ? 49.0 : 48.0) + row.fix);
    EXPECT_EQ(placed[0].label, "Knock");
  }
}

// A trip with more incidents than the map carries: at most the cap of markers, each at the
// strongest of its run and saying how many more it holds, together all of them.
TEST(MapTripIncidents, AtMostTheCapOfMarkersTheRestSummarised) {
  std::vector<TripPart> parts(1);
  parts[0].recording = 0;
  for (int fix = 0; fix < 36000; ++fix)
    parts[0].points.push_back({48.0, 11.0 + fix * 1e-5, 50, fix});
  std::vector<Incident> incidents;
  for (int k = 0; k < 9999; ++k)
    incidents.push_back(IncidentAt(0, k * 3600, 1 + (k % 7 == 3 ? 1 : 0), IncidentKind::Swerve));
  const auto placed = PlaceTripIncidents(
      incidents, parts, [](int) { return 1.0; },
      [](const Incident&) { return std::string("Swerve"); });
  ASSERT_LE(placed.size(), CMapTrip::kMaxMapIncidents);
  ASSERT_GE(placed.size(), CMapTrip::kMaxMapIncidents / 2);
  size_t shown = 0;
  for (size_t m = 0; m < placed.size(); ++m) {
    const TripIncident& t = placed[m];
    int more = 0;
    ASSERT_EQ(std::sscanf(t.label.c_str(), "Swerve (+%d)", &more), 1) << t.label;
    // The run this marker stands for, and the first of its strongest (every seventh incident is
    // twice as strong as the rest).
    const size_t from = shown;
    shown += 1 + more;
    size_t k = from;
    for (size_t j = from; j < shown; ++j)
      if (j % 7 == 3) {
        k = j;
        break;
      }
    const double wanted = k * 3600 / 1000.0;
    const int below = static_cast<int>(std::floor(wanted));
    EXPECT_EQ(t.fix, wanted - below <= below + 1 - wanted ? below : below + 1) << "marker " << m;
  }
  EXPECT_EQ(shown, incidents.size());
}
