// SPDX-License-Identifier: GPL-3.0-or-later
// What the map view tests share: waiting on the event loop, a loopback HTTP server that stands
// for the map providers, their stub scripts, and a fixture with a real map view on a throw-away
// settings file. Including it gives a test program the map's set-up of the shared main()
// (guitestmain.h).
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QBuffer>
#include <QDesktopServices>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QImage>
#include <QJsonDocument>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>
#include <QWebEngineScript>
#include <QWebEngineView>
#include <clocale>
#include <cstdio>
#include <functional>
#include <memory>

#include "core/commonutil.h"
#include "core/settings/appsetting.h"
#include "core/trace.h"
#include "guitestmain.h"
#include "map/browserclient.h"
#include "map/cefhtmlmap.h"
#include "map/mapenvironment.h"
#include "map/mappage.h"
#include "map/mapschemehandler.h"
#include "map/mapstatements.h"
#include "tracecapture.h"

using tarvik::test::TraceCapture;

namespace maptest {

inline constexpr int kWaitMs = 30000;

// Runs the event loop until pred holds or the time is up.
inline bool WaitFor(const std::function<bool()>& pred, int timeoutMs = kWaitMs) {
  QElapsedTimer timer;
  timer.start();
  while (!pred()) {
    if (timer.elapsed() > timeoutMs) return false;
    QEventLoop loop;
    QTimer::singleShot(10, &loop, &QEventLoop::quit);
    loop.exec();
  }
  return true;
}

// A tiny HTTP/1.1 server on the loopback interface: one answer per connection.
class HttpServer : public QObject {
 public:
  // Receives the request head (request line and headers); returns the whole response.
  using Handler = std::function<QByteArray(const QByteArray& head)>;

  explicit HttpServer(Handler handler) : m_handler(std::move(handler)) {
    m_server.listen(QHostAddress::LocalHost);
    QObject::connect(&m_server, &QTcpServer::newConnection, this, [this] {
      while (QTcpSocket* socket = m_server.nextPendingConnection()) {
        auto buffer = std::make_shared<QByteArray>();
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer] {
          *buffer += socket->readAll();
          int end = buffer->indexOf("\r\n\r\n");
          if (end < 0) return;
          socket->write(m_handler(buffer->left(end)));
          socket->disconnectFromHost();
        });
        QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
      }
    });
  }
  quint16 Port() const { return m_server.serverPort(); }
  QString Base() const { return QStringLiteral("http://127.0.0.1:%1").arg(Port()); }

  static QByteArray Response(int status, const QByteArray& type, const QByteArray& body,
                             const QByteArray& extraHeaders = {}) {
    QByteArray reason = status == 200   ? "OK"
                        : status == 407 ? "Proxy Authentication Required"
                                        : "Not Found";
    return "HTTP/1.1 " + QByteArray::number(status) + " " + reason + "\r\nContent-Type: " + type +
           "\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n" + extraHeaders +
           "Connection: close\r\n\r\n" + body;
  }

 private:
  QTcpServer m_server;
  Handler m_handler;
};

// Stands for the Google map script: the objects and methods the Google page uses, keeping what
// is drawn so the page can report it. Calls the callback its address names, as the real one.
inline const char kGoogleStub[] = R"JS(
(function () {
  function LatLng(a, b) { this.a = +a; this.b = +b; }
  LatLng.prototype.lat = function () { return this.a; };
  LatLng.prototype.lng = function () { return this.b; };
  function List(items) { this.items = (items || []).slice(); }
  List.prototype.getLength = function () { return this.items.length; };
  List.prototype.getAt = function (i) { return this.items[i]; };
  function Map(el, opts) { this.centre = opts.center; this.zoom = opts.zoom; el.style.background = '#dde8d8'; }
  Map.prototype.setCenter = function (p) { this.centre = p; };
  Map.prototype.getCenter = function () { return this.centre; };
  function Marker(o) { this.p = o.position; this.m = o.map || null; }
  Marker.prototype.setPosition = function (p) { this.p = p; };
  Marker.prototype.getPosition = function () { return this.p; };
  Marker.prototype.setMap = function (m) { this.m = m; };
  Marker.prototype.getMap = function () { return this.m; };
  function Polyline(o) { this.path = new List([]); }
  Polyline.prototype.setMap = function () {};
  Polyline.prototype.setPath = function (list) { this.path = new List(list); };
  Polyline.prototype.getPath = function () { return this.path; };
  window.google = { maps: { LatLng: LatLng, Map: Map, Marker: Marker, Polyline: Polyline,
                            MapTypeId: { ROADMAP: 'roadmap' } } };
  var callback = new URL(document.currentScript.src).searchParams.get('callback');
  if (callback) window[callback]();
})();
)JS";

// Stands for the China provider's map script.
inline const char kChinaMapStub[] = R"JS(
var BMAP_NAVIGATION_CONTROL_LARGE = 0;
var BMap = (function () {
  function Point(lng, lat) { this.lng = +lng; this.lat = +lat; }
  function Map(id) { this.overlays = []; this.centre = null; }
  Map.prototype.centerAndZoom = function (p, z) { this.centre = p; this.zoom = z; };
  Map.prototype.addControl = function () {};
  Map.prototype.enableScrollWheelZoom = function () {};
  Map.prototype.enableKeyboard = function () {};
  Map.prototype.addOverlay = function (o) { this.overlays.push(o); };
  Map.prototype.removeOverlay = function (o) { this.overlays = this.overlays.filter(function (x) { return x !== o; }); };
  Map.prototype.setCenter = function (p) { this.centre = p; };
  Map.prototype.getCenter = function () { return this.centre; };
  function Marker(p) { this.p = p; }
  Marker.prototype.getPosition = function () { return this.p; };
  function Polyline(points, opts) { this.points = points.slice(); }
  Polyline.prototype.setPath = function (points) { this.points = points.slice(); };
  Polyline.prototype.getPath = function () { return this.points; };
  function NavigationControl() {}
  return { Point: Point, Map: Map, Marker: Marker, Polyline: Polyline, NavigationControl: NavigationControl };
})();
)JS";

// Stands for the China provider's converter: it moves every point by a fixed offset and answers
// the requests of one moment in reverse order, as a real network would at times.
inline const char kChinaConverterStub[] = R"JS(
BMap.Convertor = (function () {
  var pending = [];
  function answer() {
    var now = pending.reverse();
    pending = [];
    now.forEach(function (job) { job.cb(new BMap.Point(job.p.lng + 0.01, job.p.lat + 0.02)); });
  }
  return { translate: function (p, type, cb) {
    if (!pending.length) setTimeout(answer, 5);
    pending.push({ p: p, cb: cb });
  } };
})();
)JS";

inline QByteArray TilePng() {
  QImage tile(256, 256, QImage::Format_RGB32);
  tile.fill(QColor(0xf2, 0xef, 0xe9));
  QPainter painter(&tile);
  painter.setPen(QColor(0xd0, 0xcc, 0xc0));
  painter.drawRect(0, 0, 255, 255);
  painter.end();
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  tile.save(&buffer, "PNG");
  return png;
}

inline QByteArray RequestPath(const QByteArray& head) {
  QList<QByteArray> parts = head.left(head.indexOf("\r\n")).split(' ');
  return parts.size() > 1 ? parts[1] : QByteArray();
}

// The provider scripts and tiles on the loopback interface.
inline HttpServer::Handler ProviderHandler() {
  return [](const QByteArray& head) {
    QByteArray path = RequestPath(head);
    if (path.startsWith("/google.js"))
      return HttpServer::Response(200, "text/javascript", kGoogleStub);
    if (path.startsWith("/china-map.js"))
      return HttpServer::Response(200, "text/javascript", kChinaMapStub);
    if (path.startsWith("/china-convert.js"))
      return HttpServer::Response(200, "text/javascript", kChinaConverterStub);
    if (path.startsWith("/tiles/")) return HttpServer::Response(200, "image/png", TilePng());
    return HttpServer::Response(404, "text/plain", "no such file");
  };
}

class MapViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(m_dir.isValid());
    m_settings = std::make_unique<CAppSetting>((m_dir.path() + "/Tarvik.ini").toStdString(),
                                               (m_dir.path() + "/secret.key").toStdString());
    m_provider = std::make_unique<HttpServer>(ProviderHandler());
    m_settings->SaveOsmTileUrl((m_provider->Base() + "/tiles/{z}/{x}/{y}.png").toStdString());
    m_host = std::make_unique<QWidget>();
    m_host->resize(800, 600);
    m_host->show();
    m_map = std::make_unique<CCefHtmlMap>(m_settings.get());
    ASSERT_TRUE(m_map->Create(m_host.get()));
    QObject::connect(m_map->GetClient(), &CBrowserClient::loadFinished, m_host.get(),
                     [this](bool) { ++m_loads; });
  }
  void TearDown() override {
    m_map.reset();
    m_host.reset();
  }

  // Loads a kind's page and waits until it has loaded.
  void Load(int kind) {
    int before = m_loads;
    ASSERT_TRUE(m_map->SetMapType(kind));
    ASSERT_TRUE(WaitFor([&] { return m_loads > before; })) << "page of kind " << kind;
  }

  QVariant Eval(const QString& js) {
    QVariant result;
    bool done = false;
    m_map->GetClient()->GetPage()->runJavaScript(js, QWebEngineScript::MainWorld,
                                                 [&](const QVariant& v) {
                                                   result = v;
                                                   done = true;
                                                 });
    EXPECT_TRUE(WaitFor([&] { return done; })) << js.toStdString();
    return result;
  }

  QVariantMap State(bool points = true) {
    return Eval(QStringLiteral("typeof tarvikState === 'function' ? tarvikState(%1) : null")
                    .arg(points ? "true" : "false"))
        .toMap();
  }

  // Waits until the page's drawn state, as JSON, satisfies pred; the last state otherwise.
  QVariantMap WaitState(const std::function<bool(const QVariantMap&)>& pred) {
    QVariantMap state;
    WaitFor([&] {
      state = State();
      return pred(state);
    });
    return state;
  }

  static QString Json(const QVariant& v) {
    return QString::fromUtf8(QJsonDocument::fromVariant(v).toJson(QJsonDocument::Compact));
  }

  void Run(const std::string& statement) { ASSERT_TRUE(m_map->RunScript(statement)); }

  // The page functions of the Google-like pages (Google, OpenStreetMap), checked on what the
  // page has drawn: the track, the travelled line, the marker and the centre.
  void CheckGoogleLikeFunctions() {
    // As the library loads a recording: clear both lines, then one path_plot per fix.
    Run("pathdrived_delete()");
    Run("path_delete()");
    Run("path_plot(22.500000,114.000000)");
    Run("path_plot(22.510000,114.010000)");
    Run("path_plot(22.520000,114.020000)");
    QVariantMap s = WaitState([](const QVariantMap& s) { return s["pathCount"].toInt() == 3; });
    EXPECT_EQ(Json(s["path"]), "[[22.5,114],[22.51,114.01],[22.52,114.02]]");
    EXPECT_EQ(s["drivedCount"].toInt(), 0);

    // movpos moves the marker, centres the map and extends the travelled line.
    ASSERT_TRUE(m_map->MovePos(MinutesToDegrees(22.3222), MinutesToDegrees(114.0327), 45));
    Run("pathdrived_plot(22.600000,114.100000)");
    s = WaitState([](const QVariantMap& s) { return s["drivedCount"].toInt() == 2; });
    EXPECT_EQ(Json(s["drived"]), "[[22.537,114.0545],[22.6,114.1]]");
    EXPECT_EQ(Json(s["marker"]), "[22.537,114.0545]");
    EXPECT_NEAR(s["center"].toList()[0].toDouble(), 22.537, 1e-6);
    EXPECT_NEAR(s["center"].toList()[1].toDouble(), 114.0545, 1e-6);
    EXPECT_EQ(s["pathCount"].toInt(), 3);

    // pathdrived_plot_to_n copies the track's first n points, all of them when n is larger.
    Run("pathdrived_plot_to_n(2)");
    s = WaitState([](const QVariantMap& s) {
      return s["drivedCount"].toInt() == 2 && Json(s["drived"]).startsWith("[[22.5,");
    });
    EXPECT_EQ(Json(s["drived"]), "[[22.5,114],[22.51,114.01]]");
    Run("pathdrived_plot_to_n(50)");
    s = WaitState([](const QVariantMap& s) { return s["drivedCount"].toInt() == 3; });
    EXPECT_EQ(Json(s["drived"]), Json(s["path"]));

    // Deletes empty one line each; deleting an empty line changes nothing.
    Run("path_delete()");
    s = WaitState([](const QVariantMap& s) { return s["pathCount"].toInt() == 0; });
    EXPECT_EQ(s["drivedCount"].toInt(), 3);
    Run("path_delete()");
    Run("pathdrived_delete()");
    s = WaitState([](const QVariantMap& s) { return s["drivedCount"].toInt() == 0; });
    EXPECT_EQ(s["pathCount"].toInt(), 0);
    EXPECT_EQ(Json(s["marker"]), "[22.537,114.0545]");

    // Stopped: the marker is gone (twice changes nothing), and the next movpos brings it back.
    ASSERT_TRUE(m_map->ClearPos());
    ASSERT_TRUE(m_map->ClearPos());
    s = WaitState([](const QVariantMap& s) { return s["marker"].isNull(); });
    EXPECT_TRUE(s["marker"].isNull()) << Json(s).toStdString();
    ASSERT_TRUE(m_map->MovePos(MinutesToDegrees(22.3222), MinutesToDegrees(114.0327), 0));
    s = WaitState([](const QVariantMap& s) { return !s["marker"].isNull(); });
    EXPECT_EQ(Json(s["marker"]), "[22.537,114.0545]");
  }

  QTemporaryDir m_dir;
  std::unique_ptr<CAppSetting> m_settings;
  std::unique_ptr<HttpServer> m_provider;
  std::unique_ptr<QWidget> m_host;
  std::unique_ptr<CCefHtmlMap> m_map;
  int m_loads = 0;
};

// Every map test program: the map scheme registered before the application exists, a German
// locale (a decimal comma must change nothing) and the map's profile around the tests.
inline const tarvik::test::GuiTestProgram kMapTestProgram({
    .beforeApplication = [] { PrepareMapEnvironment(); },
    .withApplication =
        [] {
          std::setlocale(LC_ALL, "de_DE.UTF-8");
          return std::make_shared<CMapProfileScope>();
        },
});

}  // namespace maptest
