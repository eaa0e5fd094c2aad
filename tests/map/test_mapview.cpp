// The map view in a real Qt WebEngine: the three pages driven through CCefHtmlMap as the
// recording library and the main window drive them, checked by reading back what each page has
// drawn. No network: stub provider scripts and tiles come from a loopback server of the test,
// and the proxy cases talk to a loopback proxy written here. The process runs under a German
// locale, so every statement is also produced with a decimal comma in effect.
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
#include <functional>
#include <memory>

#include "browserclient.h"
#include "cefhtmlmap.h"
#include "mapenvironment.h"
#include "mappage.h"
#include "mapschemehandler.h"
#include "mapstatements.h"
#include "settings/appsetting.h"
#include "tracecapture.h"

using tarvik::test::TraceCapture;

namespace {

constexpr int kWaitMs = 30000;

// Runs the event loop until pred holds or the time is up.
bool WaitFor(const std::function<bool()>& pred, int timeoutMs = kWaitMs) {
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
const char kGoogleStub[] = R"JS(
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
  function Marker(o) { this.p = o.position; }
  Marker.prototype.setPosition = function (p) { this.p = p; };
  Marker.prototype.getPosition = function () { return this.p; };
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
const char kChinaMapStub[] = R"JS(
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
const char kChinaConverterStub[] = R"JS(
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

QByteArray TilePng() {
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

QByteArray RequestPath(const QByteArray& head) {
  QList<QByteArray> parts = head.left(head.indexOf("\r\n")).split(' ');
  return parts.size() > 1 ? parts[1] : QByteArray();
}

// The provider scripts and tiles on the loopback interface.
HttpServer::Handler ProviderHandler() {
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

// Stands for the system browser.
class UrlCatcher : public QObject {
  Q_OBJECT

 public:
  QList<QUrl> urls;

 public slots:
  void open(const QUrl& url) { urls << url; }
};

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
    ASSERT_TRUE(m_map->MovePos(22.3222, 114.0327, 45));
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
  }

  QTemporaryDir m_dir;
  std::unique_ptr<CAppSetting> m_settings;
  std::unique_ptr<HttpServer> m_provider;
  std::unique_ptr<QWidget> m_host;
  std::unique_ptr<CCefHtmlMap> m_map;
  int m_loads = 0;
};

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
  ASSERT_TRUE(m_map->MovePos(22.3220, 114.0328, 0));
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

  ASSERT_TRUE(m_map->MovePos(22.3222, 114.0327, 0));
  ASSERT_TRUE(m_map->MovePos(22.3322, 114.0327, 0));
  s = WaitState([](const QVariantMap& s) { return s["drivedCount"].toInt() == 2; });
  // The later position wins.
  ASSERT_EQ(s["marker"].toList().size(), 2);
  EXPECT_NEAR(s["marker"].toList()[0].toDouble(), 22.573667, 1e-6);
  EXPECT_NEAR(s["marker"].toList()[1].toDouble(), 114.0645, 1e-6);
  EXPECT_NEAR(s["drived"].toList()[0].toList()[0].toDouble(), 22.557, 1e-6);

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

  // A popup with a web address goes to the system browser; the page stays.
  UrlCatcher browser;
  QDesktopServices::setUrlHandler(QStringLiteral("https"), &browser, "open");
  QUrl pageUrl = m_map->GetClient()->GetPage()->url();
  Run("window.open('https://example.test/help')");
  ASSERT_TRUE(WaitFor([&] { return !browser.urls.isEmpty(); }));
  QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
  EXPECT_EQ(browser.urls.first().toString(), "https://example.test/help");
  EXPECT_EQ(m_map->GetClient()->GetPage()->url(), pageUrl);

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
  ASSERT_TRUE(m_map->MovePos(22.3222, 114.0327, 0));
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

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  if (::testing::GTEST_FLAG(list_tests)) return RUN_ALL_TESTS();  // no display needed
  // Storage of the map's profile and the settings' key in throw-away folders.
  QTemporaryDir home;
  qputenv("XDG_DATA_HOME", (home.path() + "/data").toUtf8());
  qputenv("XDG_CACHE_HOME", (home.path() + "/cache").toUtf8());
  qputenv("XDG_CONFIG_HOME", (home.path() + "/config").toUtf8());
  PrepareMapEnvironment();
  QApplication app(argc, argv);
  // Qt sets the process locale from the environment; a decimal comma must change nothing.
  std::setlocale(LC_ALL, "de_DE.UTF-8");
  int result;
  {
    CMapProfileScope profile;
    result = RUN_ALL_TESTS();
  }
  return result;
}

#include "test_mapview.moc"
