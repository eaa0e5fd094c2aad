// SPDX-License-Identifier: GPL-3.0-or-later
// The map view in a real Qt WebEngine: the three pages driven through CCefHtmlMap as the
// recording library and the main window drive them, checked by reading back what each page has
// drawn. No network: stub provider scripts and tiles come from a loopback server of the test,
// and the proxy cases talk to a loopback proxy written here. The process runs under a German
// locale, so every statement is also produced with a decimal comma in effect.
#include "maptestutil.h"

using namespace maptest;

namespace {

TEST_F(MapViewTest, OpenStreetMapPageDrawsTrackTravelledLineAndMarker) {
  EXPECT_TRUE(m_map->Create(m_host.get()));  // a second Create changes nothing
  Load(CBaseHtmlMap::kOsmMap);
  QVariantMap s = State();
  ASSERT_TRUE(s["ready"].toBool()) << Json(s).toStdString();
  EXPECT_EQ(s["notice"].toString(), "");
  EXPECT_EQ(Json(s["marker"]), "[28.36138,77.1201]");  // the start centre
  CheckGoogleLikeFunctions();

  // What a user sees offline: the page background (or a tile), the track, the travelled line
  // and the marker.
  for (int i = 0; i < 40; ++i)
    Run("path_plot(" + FormatFixed6(22.530 + i * 0.0002) + "," +
        FormatFixed6(114.050 + i * 0.0003) + ")");
  Run("pathdrived_plot_to_n(15)");
  ASSERT_TRUE(m_map->MovePos(MinutesToDegrees(22.3220), MinutesToDegrees(114.0328), 0));
  WaitState([](const QVariantMap& s) { return s["pathCount"].toInt() == 40; });
  QImage shot;
  auto countNear = [&](const QImage& image, QColor base) {
    int count = 0;
    for (int y = 0; y < image.height(); y += 2)
      for (int x = 0; x < image.width(); x += 2) {
        QColor c = image.pixelColor(x, y);
        if (std::abs(c.red() - base.red()) < 40 && std::abs(c.green() - base.green()) < 40 &&
            std::abs(c.blue() - base.blue()) < 40)
          ++count;
      }
    return count;
  };
  // Half-transparent #8833FF over the light background, and #55EE55 likewise.
  QColor trackOnGround(0xbc, 0x8f, 0xf4), drivedOnGround(0x9f, 0xec, 0x9e);
  EXPECT_TRUE(WaitFor([&] {
    shot = m_host->grab().toImage();
    return countNear(shot, trackOnGround) > 50 && countNear(shot, drivedOnGround) > 50;
  })) << "track "
      << countNear(shot, trackOnGround) << " travelled " << countNear(shot, drivedOnGround);
  shot.save(QStringLiteral(TARVIK_BINARY_DIR "/map-osm-offline.png"));
}

TEST_F(MapViewTest, GooglePageNeedsItsScriptAndAnAddress) {
  // No address: one line says so and points to OpenStreetMap.
  Load(CBaseHtmlMap::kGoogleMap);
  QVariantMap s = State();
  EXPECT_FALSE(s["ready"].toBool());
  EXPECT_EQ(s["notice"].toString().toStdString(), LoadLangString(240));
  EXPECT_FALSE(m_map->LoadGoogleMaps(m_settings->ReadGoogleUrl(), "en"));

  const std::string url =
      (m_provider->Base() + "/google.js?key=K&callback=initialize").toStdString();
  ASSERT_TRUE(m_settings->SaveGoogleUrl(url));
  Load(CBaseHtmlMap::kGoogleMap);
  EXPECT_EQ(State()["notice"].toString(), "");

  // Before the map script has loaded every statement fails and changes nothing.
  TraceCapture trace;
  Run("path_plot(1.000000,2.000000)");
  Run("movpos(1.000000, 2.000000)");
  Run("pathdrived_plot(1.000000,2.000000)");
  ASSERT_TRUE(WaitFor([&] { return trace.Contains("map statement failed"); }));
  EXPECT_TRUE(trace.Contains("(3 statements failed)")) << trace.Text();
  EXPECT_EQ(Eval("typeof path + typeof map").toString(), "undefinedundefined");

  ASSERT_TRUE(m_map->LoadGoogleMaps(url, "en"));
  s = WaitState([](const QVariantMap& s) { return s["ready"].toBool(); });
  ASSERT_TRUE(s["ready"].toBool());
  EXPECT_EQ(s["pathCount"].toInt(), 0);
  EXPECT_EQ(s["drivedCount"].toInt(), 0);
  EXPECT_EQ(Json(s["marker"]), "[28.36138,77.1201]");
  CheckGoogleLikeFunctions();
}

TEST_F(MapViewTest, ChinaPageKeepsTheSentOrderWhenTheConverterAnswersOutOfOrder) {
  Load(CBaseHtmlMap::kChinaMap);
  EXPECT_EQ(State()["notice"].toString().toStdString(), LoadLangString(242));

  m_settings->SaveChinaUrl((m_provider->Base() + "/china-map.js?v=2.0&ak=KEY").toStdString());
  m_settings->SaveChinaConverterUrl((m_provider->Base() + "/china-convert.js").toStdString());
  Load(CBaseHtmlMap::kChinaMap);
  QVariantMap s = State();
  ASSERT_TRUE(s["ready"].toBool()) << Json(s).toStdString();
  EXPECT_TRUE(s["marker"].isNull());  // not shown before the first movpos

  Run("pathdrived_delete()");
  Run("path_delete()");
  for (int i = 0; i < 5; ++i) Run("path_plot(" + FormatFixed6(30 + i) + ",120.000000)");
  s = WaitState([](const QVariantMap& s) { return s["pathCount"].toInt() == 5; });
  // Converted (+0.02 latitude, +0.01 longitude) and in the order sent, not the reversed order
  // of the answers.
  ASSERT_EQ(s["path"].toList().size(), 5);
  for (int i = 0; i < 5; ++i) {
    EXPECT_NEAR(s["path"].toList()[i].toList()[0].toDouble(), 30.02 + i, 1e-9) << i;
    EXPECT_NEAR(s["path"].toList()[i].toList()[1].toDouble(), 120.01, 1e-9) << i;
  }

  ASSERT_TRUE(m_map->MovePos(MinutesToDegrees(22.3222), MinutesToDegrees(114.0327), 0));
  ASSERT_TRUE(m_map->MovePos(MinutesToDegrees(22.3322), MinutesToDegrees(114.0327), 0));
  s = WaitState([](const QVariantMap& s) { return s["drivedCount"].toInt() == 2; });
  // The later position wins.
  ASSERT_EQ(s["marker"].toList().size(), 2);
  EXPECT_NEAR(s["marker"].toList()[0].toDouble(), 22.573667, 1e-6);
  EXPECT_NEAR(s["marker"].toList()[1].toDouble(), 114.0645, 1e-6);
  EXPECT_NEAR(s["drived"].toList()[0].toList()[0].toDouble(), 22.557, 1e-6);

  // Stopped: the marker goes, and an answer still on its way for an earlier position does not
  // bring it back; the next position does.
  ASSERT_TRUE(m_map->MovePos(MinutesToDegrees(22.3422), MinutesToDegrees(114.0327), 0));
  ASSERT_TRUE(m_map->ClearPos());
  s = WaitState([](const QVariantMap& s) { return s["drivedCount"].toInt() == 3; });
  EXPECT_TRUE(s["marker"].isNull()) << Json(s).toStdString();
  ASSERT_TRUE(m_map->MovePos(MinutesToDegrees(22.3522), MinutesToDegrees(114.0327), 0));
  s = WaitState([](const QVariantMap& s) { return !s["marker"].isNull(); });
  EXPECT_NEAR(s["marker"].toList().value(0).toDouble(), MinutesToDegrees(22.3522) + 0.02, 1e-6);

  // Answers still on their way when a line is deleted do not come back into it.
  for (int i = 0; i < 3; ++i) Run("path_plot(40.000000,120.000000)");
  Run("path_delete()");
  Run("path_plot(50.000000,120.000000)");
  s = WaitState([](const QVariantMap& s) { return s["pathCount"].toInt() == 1; });
  EXPECT_NEAR(s["path"].toList().value(0).toList().value(0).toDouble(), 50.02, 1e-9);

  // A failing statement reaches the page's error hook as an alert: it goes to the trace, never
  // into a modal box (which would block this test).
  TraceCapture trace;
  Run("setTimeout(function () { undefinedFunction(); }, 0)");
  ASSERT_TRUE(WaitFor([&] { return trace.Contains("map alert: window.onerror1"); }))
      << trace.Text();
}

// The whole trip as the window sends it: every point kept, coloured by speed, the legend in the
// speed label's unit, fitted once per trip, and the incidents as markers that ask the host to
// play their place.
TEST_F(MapViewTest, TripRouteColoursLegendFitAndIncidents) {
  Load(CBaseHtmlMap::kOsmMap);
  std::vector<std::pair<int, int>> seeks;
  m_map->SetTripSeekHandler([&](int recording, int fix) { seeks.push_back({recording, fix}); });
  std::vector<TripPart> parts;
  const int speeds[] = {5, 25, 45, 65, 85, 105, 125};
  for (int r = 0; r < 3; ++r) {
    TripPart part;
    part.recording = 10 + r;
    for (int k = 0; k < 70; ++k)
      part.points.push_back(
          {22.5 + (r * 70 + k) * 0.0005, 114.0 + (r * 70 + k) * 0.0003, speeds[k / 10], k + 2});
    parts.push_back(part);
  }
  for (const std::string& st : BuildTripStatements("A", parts, 11, "mph")) Run(st);
  QVariantMap s = WaitState([](const QVariantMap& s) {
    return s["trip"].toMap()["count"].toInt() == 210 && s["trip"].toMap()["draws"].toInt() > 0;
  });
  QVariantMap trip = s["trip"].toMap();
  EXPECT_EQ(trip["count"].toInt(), 210);
  EXPECT_EQ(Json(trip["colours"]), "[30,30,30,30,30,30,30]");
  EXPECT_EQ(trip["current"].toInt(), 11);
  EXPECT_EQ(trip["fits"].toInt(), 1);
  EXPECT_EQ(trip["legend"].toString(),
            "mph< 1212\u20132525\u20133737\u20135050\u20136262\u201375\u2265 75");
  const int fittedZoom = s["zoom"].toInt();

  // At every size the window gives the map (S, M, L and maximised on 1366 x 768 and
  // 1920 x 1080, and maps dragged short) the legend is whole: inside the page and clear of the
  // attribution and of the zoom buttons where they are shown.
  for (const QSize size :
       {QSize(240, 240), QSize(328, 269), QSize(410, 351), QSize(461, 403), QSize(576, 519),
        QSize(800, 600), QSize(240, 100), QSize(576, 80), QSize(240, 60), QSize(780, 45)}) {
    m_map->MoveWindow(0, 0, size.width(), size.height());
    const QString clear =
        "(function () {"
        "  function apart(l, a) {"
        "    return l.bottom <= a.top || a.bottom <= l.top || l.right <= a.left || a.right <= "
        "l.left;"
        "  }"
        "  var l = document.querySelector('.tarvik-legend').getBoundingClientRect();"
        "  var a = document.querySelector('.leaflet-control-attribution').getBoundingClientRect();"
        "  var z = document.querySelector('.leaflet-control-zoom').getBoundingClientRect();"
        "  return window.innerWidth === " +
        QString::number(size.width()) +
        "    && window.innerHeight === " + QString::number(size.height()) +
        "    && l.top >= 0 && l.left >= 0 && l.bottom <= window.innerHeight"
        "    && l.right <= window.innerWidth && a.top >= 0 && apart(l, a)"
        "    && (z.height === 0 || apart(l, z)); })()";
    EXPECT_TRUE(WaitFor([&] { return Eval(clear).toBool(); }))
        << size.width() << "x" << size.height();
  }
  m_map->MoveWindow(0, 0, 800, 600);  // the size the fits below are made at, as before

  // The user zooms; another recording of the same trip keeps that view; a new trip is fitted.
  Eval("map.setZoom(map.getZoom() + 2, { animate: false }); 1");
  Run(FormatTripCurrent(12, "km/h"));
  s = WaitState([](const QVariantMap& s) { return s["trip"].toMap()["current"].toInt() == 12; });
  EXPECT_EQ(s["zoom"].toInt(), fittedZoom + 2);
  EXPECT_TRUE(s["trip"].toMap()["legend"].toString().startsWith("km/h< 20"));
  for (const std::string& st : BuildTripStatements("A", parts, 12, "km/h")) Run(st);
  s = WaitState([](const QVariantMap& s) { return s["trip"].toMap()["draws"].toInt() > 2; });
  EXPECT_EQ(s["trip"].toMap()["fits"].toInt(), 1);
  for (const std::string& st : BuildTripStatements("B", parts, 10, "km/h")) Run(st);
  s = WaitState([](const QVariantMap& s) { return s["trip"].toMap()["fits"].toInt() == 2; });
  EXPECT_EQ(s["zoom"].toInt(), fittedZoom);

  Run(FormatTripIncidents(
      {{22.51, 114.006, 11, 7, "impact", "Aufprall <b>"}, {22.55, 114.03, 12, 40, "swerve", ""}}));
  s = WaitState([](const QVariantMap& s) { return s["trip"].toMap()["incidents"].toInt() == 2; });
  EXPECT_EQ(s["trip"].toMap()["incidents"].toInt(), 2);
  // The marker names the kind as the user reads it, as text; without a name, the kind's key.
  EXPECT_EQ(Eval("incidentLayer.getLayers()[0].getTooltip().getContent()").toString(),
            "Aufprall &lt;b&gt;");
  EXPECT_EQ(Eval("incidentLayer.getLayers()[1].getTooltip().getContent()").toString(), "swerve");
  Run("incidentLayer.getLayers()[1].fire('click')");
  ASSERT_TRUE(WaitFor([&] { return !seeks.empty(); }));
  EXPECT_EQ(seeks.front(), std::make_pair(12, 40));
  // A new trip starts without the old one's incidents.
  Run("trip_begin('C')");
  s = WaitState([](const QVariantMap& s) { return s["trip"].toMap()["incidents"].toInt() == 0; });
  EXPECT_EQ(s["trip"].toMap()["incidents"].toInt(), 0);
}

TEST_F(MapViewTest, BridgeStatementsAndReloads) {
  TraceCapture trace;
  Load(CBaseHtmlMap::kOsmMap);

  // jsAlert reaches the host function, which answers "DONE".
  Run("jsAlert('hello map').then(function (r) { window.answer = r; })");
  ASSERT_TRUE(WaitFor([&] { return Eval("window.answer").toString() == "DONE"; }));
  EXPECT_TRUE(trace.Contains("CefjsCallFunction(1, CefjsMessageBox, hello map)")) << trace.Text();
  EXPECT_EQ(Eval("hMsgWnd").toInt(), 1);

  // One batch: order kept, a throwing statement and a malformed one stop nothing after them,
  // and a declaration is global as if the statement ran alone.
  Run("var order = [1]");
  Run("order.push(2); throw new Error('boom')");
  Run("order.push(3");
  Run("order.push(4)");
  Run("function declared() { return order.join(','); }");
  ASSERT_TRUE(WaitFor([&] { return Eval("typeof declared").toString() == "function"; }));
  EXPECT_EQ(Eval("declared()").toString(), "1,2,4");

  QUrl pageUrl = m_map->GetClient()->GetPage()->url();
  // A download the page asks for is refused.
  Run("var a = document.createElement('a'); a.href = 'data:text/plain,hello';"
      " a.download = 'x.txt'; document.body.appendChild(a); a.click()");
  ASSERT_TRUE(WaitFor([&] { return trace.Contains("download of data:text/plain,hello refused"); }))
      << trace.Text();
  EXPECT_EQ(m_map->GetClient()->GetPage()->url(), pageUrl);

  // Switching kinds loads the other page empty and defines the bridge there again.
  Run("path_plot(1.000000,2.000000)");
  WaitState([](const QVariantMap& s) { return s["pathCount"].toInt() == 1; });
  ASSERT_TRUE(m_settings->SaveGoogleUrl(
      (m_provider->Base() + "/google.js?callback=initialize").toStdString()));
  Load(CBaseHtmlMap::kGoogleMap);
  EXPECT_EQ(m_map->GetMapType(), CBaseHtmlMap::kGoogleMap);
  EXPECT_EQ(Eval("typeof jsAlert + typeof jsCallFn + typeof CefjsCallFunction").toString(),
            "functionfunctionfunction");
  Load(CBaseHtmlMap::kOsmMap);
  QVariantMap s = State();
  EXPECT_EQ(s["pathCount"].toInt(), 0);
  EXPECT_EQ(s["drivedCount"].toInt(), 0);
  trace.Clear();
  Run("jsCallFn('Other', 'content')");
  ASSERT_TRUE(WaitFor([&] { return trace.Contains("CefjsCallFunction(1, Other, content)"); }));

  EXPECT_FALSE(m_map->SetMapType(3));
  EXPECT_EQ(m_map->GetMapType(), CBaseHtmlMap::kOsmMap);
}

TEST_F(MapViewTest, AltAndF10NeverReachThePageAndRightClickOpensDevTools) {
  Load(CBaseHtmlMap::kOsmMap);
  Eval(
      "window.keys = []; document.addEventListener('keydown', function (e) {"
      " keys.push((e.altKey ? 'alt+' : '') + e.key); }, true); 1");
  QWebEngineView* view = m_map->GetView();
  m_host->activateWindow();
  view->setFocus();
  QWidget* target = view->focusProxy() ? view->focusProxy() : view;
  auto press = [&](int key, Qt::KeyboardModifiers mods, const QString& text) {
    QKeyEvent down(QEvent::KeyPress, key, mods, text);
    QKeyEvent up(QEvent::KeyRelease, key, mods, text);
    QApplication::sendEvent(target, &down);
    QApplication::sendEvent(target, &up);
  };
  press(Qt::Key_Alt, Qt::AltModifier, {});
  press(Qt::Key_A, Qt::AltModifier, QStringLiteral("a"));
  press(Qt::Key_F10, Qt::NoModifier, {});
  press(Qt::Key_X, Qt::AltModifier | Qt::ControlModifier, QStringLiteral("x"));
  press(Qt::Key_B, Qt::NoModifier, QStringLiteral("b"));  // proves keys do reach the page
  ASSERT_TRUE(WaitFor([&] { return Eval("keys.join(' ')").toString().contains("b"); }))
      << Eval("keys.join(' ')").toString().toStdString();
  EXPECT_EQ(Eval("keys.join(' ')").toString(), "b");

  // A right-click opens the page's developer tools in a window of their own, and no menu.
  QPointF at(200, 200);
  QMouseEvent down(QEvent::MouseButtonPress, at, target->mapToGlobal(at), Qt::RightButton,
                   Qt::RightButton, Qt::NoModifier);
  QMouseEvent up(QEvent::MouseButtonRelease, at, target->mapToGlobal(at), Qt::RightButton,
                 Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(target, &down);
  QApplication::sendEvent(target, &up);
  ASSERT_TRUE(WaitFor([&] { return m_map->GetClient()->GetDevToolsView() != nullptr; }));
  QWebEngineView* tools = m_map->GetClient()->GetDevToolsView();
  EXPECT_EQ(tools->windowTitle(), "Dev Tools");
  EXPECT_TRUE(tools->isWindow());
  EXPECT_EQ(tools->page()->inspectedPage(), m_map->GetClient()->GetPage());
  EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
}

TEST_F(MapViewTest, MissingLeafletIsSaidInOneLineAndStatementsDoNoHarm) {
  QTemporaryDir empty;
  QString saved = CMapSchemeHandler::LeafletDirectory();
  CMapSchemeHandler::SetLeafletDirectory(empty.path());
  TraceCapture trace;
  Load(CBaseHtmlMap::kOsmMap);
  CMapSchemeHandler::SetLeafletDirectory(saved);
  QVariantMap s = State();
  EXPECT_FALSE(s["ready"].toBool());
  EXPECT_EQ(s["notice"].toString().toStdString(), LoadLangString(241));
  std::string text = trace.Text();
  size_t first = text.find("Leaflet is missing");
  ASSERT_NE(first, std::string::npos) << text;
  EXPECT_EQ(text.find("Leaflet is missing", first + 1), std::string::npos) << text;

  Run("path_plot(1.000000,2.000000)");
  ASSERT_TRUE(m_map->MovePos(MinutesToDegrees(22.3222), MinutesToDegrees(114.0327), 0));
  ASSERT_TRUE(WaitFor([&] { return trace.Contains("map statement failed"); }));
  EXPECT_FALSE(State()["ready"].toBool());
}

TEST_F(MapViewTest, ProxyLoginIsAnsweredOnceAndAWrongPasswordIsNotRetried) {
  const QByteArray good = "Basic " + QByteArray("driver:s3cret").toBase64();
  int withCredentials = 0;
  int wrongCredentials = 0;
  QList<QByteArray> seen;
  HttpServer proxy([&](const QByteArray& head) {
    seen << head.left(head.indexOf("\r\n"));
    QByteArray auth;
    for (const QByteArray& line : head.split('\n'))
      if (line.toLower().startsWith("proxy-authorization:")) auth = line.mid(20).trimmed();
    if (!auth.isEmpty()) ++withCredentials;
    if (auth == good) return HttpServer::Response(200, "text/javascript", kGoogleStub);
    if (!auth.isEmpty()) ++wrongCredentials;
    return HttpServer::Response(407, "text/plain", "login",
                                "Proxy-Authenticate: Basic realm=\"map proxy\"\r\n");
  });

  TraceCapture trace;
  // Refused settings change nothing and say why.
  struct Refused {
    int status;
    const char* host;
    const char* port;
  } refused[] = {{1, "127.0.0.1", "70000"}, {1, "", "8080"}, {2, "bad host", "1080"}};
  for (const Refused& r : refused) {
    m_settings->SaveProxyStatus(r.status);
    m_settings->SaveProxyUrl(r.host);
    m_settings->SaveProxyPort(r.port);
    EXPECT_FALSE(m_map->ApplyProxy()) << r.host << ":" << r.port;
  }
  EXPECT_TRUE(trace.Contains("proxy not applied")) << trace.Text();

  // Switched while the map runs (another proxy first): the next request already takes the
  // new one.
  m_settings->SaveProxyStatus(2);
  m_settings->SaveProxyUrl("127.0.0.1");
  m_settings->SaveProxyPort("1080");
  EXPECT_TRUE(m_map->ApplyProxy());
  m_settings->SaveProxyStatus(1);
  m_settings->SaveProxyUrl("127.0.0.1");
  m_settings->SaveProxyUser("driver");
  m_settings->SaveProxyPort(std::to_string(proxy.Port()));
  // The provider's host exists only behind the proxy.
  const std::string url = "http://provider.test/google.js?callback=initialize";
  ASSERT_TRUE(m_settings->SaveGoogleUrl(url));

  // A wrong password is given once; the proxy's second refusal is not answered again (the
  // browser would ask again and again, and a proxy may lock the account).
  ASSERT_TRUE(m_settings->SaveProxyPassword("wrong"));
  ASSERT_TRUE(m_map->ApplyProxy());
  // The browser takes up a changed proxy asynchronously. On a loaded machine the first load
  // can still go the old way (to a closed port) and never reach this proxy: load again then.
  // In the window the script follows the page a second later, which leaves it time.
  bool loginRefused = false;
  for (int attempt = 0; attempt < 3 && !loginRefused && seen.isEmpty(); ++attempt) {
    Load(CBaseHtmlMap::kGoogleMap);
    ASSERT_TRUE(m_map->LoadGoogleMaps(url, "en"));
    loginRefused = WaitFor([&] { return trace.Contains("refused the login; not retried"); }, 10000);
  }
  if (!loginRefused)
    loginRefused = WaitFor([&] { return trace.Contains("refused the login; not retried"); });
  ASSERT_TRUE(loginRefused) << trace.Text() << seen.join(" | ").toStdString();
  EXPECT_EQ(wrongCredentials, 1) << seen.join(" | ").toStdString();
  ASSERT_FALSE(seen.isEmpty());
  EXPECT_TRUE(seen.first().startsWith(
      "GET http://provider.test/google.js?callback=initialize&language=en "))
      << seen.first().toStdString();
  EXPECT_FALSE(State()["ready"].toBool());

  // The right password, on the next load: one login, and the map script arrives.
  ASSERT_TRUE(m_settings->SaveProxyPassword("s3cret"));
  ASSERT_TRUE(m_map->ApplyProxy());
  withCredentials = 0;
  Load(CBaseHtmlMap::kGoogleMap);
  ASSERT_TRUE(m_map->LoadGoogleMaps(url, "en"));
  QVariantMap s = WaitState([](const QVariantMap& s) { return s["ready"].toBool(); });
  EXPECT_TRUE(s["ready"].toBool()) << seen.join(" | ").toStdString() << trace.Text();
  EXPECT_EQ(withCredentials, 1) << seen.join(" | ").toStdString();

  // SOCKS5 cannot carry the login here; that is said, and the proxy is used without it.
  m_settings->SaveProxyStatus(2);
  m_settings->SaveProxyPort("1080");
  EXPECT_TRUE(m_map->ApplyProxy());
  EXPECT_TRUE(trace.Contains("SOCKS5 proxy socks5://127.0.0.1:1080 is used without its user"));
  EXPECT_EQ(QNetworkProxy::applicationProxy().type(), QNetworkProxy::Socks5Proxy);

  m_settings->SaveProxyStatus(0);
  EXPECT_TRUE(m_map->ApplyProxy());
  EXPECT_EQ(QNetworkProxy::applicationProxy().type(), QNetworkProxy::NoProxy);
}

}  // namespace
