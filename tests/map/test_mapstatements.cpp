// SPDX-License-Identifier: GPL-3.0-or-later
// The map's pure rules: statement texts (under a decimal-comma locale too), the escaping of the
// Google script address, the proxy settings check, the bridge's reply texts, the map scheme's
// allow-list and what an unattached map answers.
#include <gtest/gtest.h>

#include <QUrlQuery>
#include <clocale>
#include <cstdio>
#include <filesystem>

#include "core/settings/appsetting.h"
#include "map/cefhtmlmap.h"
#include "map/mapbridge.h"
#include "map/mapschemehandler.h"
#include "map/mapstatements.h"
#include "map/proxyconfig.h"
#include "tempdir.h"

namespace {

// Switches the whole process to a decimal-comma locale for as long as the object lives. The
// destructor sets "C" and not the locale found at the start, so a test that needs another locale
// afterwards must set it itself. If the locale is not installed, setlocale returns null and
// changes nothing, hence ok() must be asserted before the results mean anything.
class DecimalCommaLocale {
 public:
  DecimalCommaLocale() : m_ok(std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr) {}
  ~DecimalCommaLocale() { std::setlocale(LC_ALL, "C"); }
  bool ok() const { return m_ok; }

 private:
  bool m_ok;
};

// Formats the positions twice: first while printf writes a comma, then in the C locale against
// printf itself. The fixed texts show that the locale has no influence, the second pass that the
// digits are rounded as "%f" rounds them.
TEST(MapStatementTest, PositionTextsUseAPointWhateverTheLocale) {
  DecimalCommaLocale locale;
  ASSERT_TRUE(locale.ok()) << "de_DE.UTF-8 is not generated (scripts/install-deps.sh)";
  char probe[16];
  std::snprintf(probe, sizeof probe, "%.1f", 1.5);
  ASSERT_STREQ(probe, "1,5");  // the locale really uses a decimal comma

  // The values sit on the edges of six decimals. 151.2092955 and 0.1234565 are stored as doubles
  // slightly below the half, so they end in 295 and 456 instead of rounding up. -0.0000004 rounds
  // to zero but keeps its sign, giving "-0.000000".
  struct Case {
    double latitude, longitude;
    const char* text;
  } cases[] = {
      {22.537, 114.0545, "movpos(22.537000, 114.054500)"},
      {-33.8688197, 151.2092955, "movpos(-33.868820, 151.209295)"},
      {0, -0.0000004, "movpos(0.000000, -0.000000)"},
      {1234567.5, 0.1234565, "movpos(1234567.500000, 0.123456)"},
  };
  for (const Case& c : cases) EXPECT_EQ(FormatMovPos(c.latitude, c.longitude), c.text);

  // The same text printf's "%f" gives in the C locale (halfway cases round on the exact binary
  // value, as there).
  std::setlocale(LC_ALL, "C");
  // The C locale has to be set before this loop, because snprintf follows the locale and would
  // otherwise write "22,537000" as the expected text. The guard sets "C" once more when it goes
  // out of scope, which does no harm.
  for (const Case& c : cases) {
    char expected[128];
    std::snprintf(expected, sizeof expected, "movpos(%f, %f)", c.latitude, c.longitude);
    EXPECT_EQ(FormatMovPos(c.latitude, c.longitude), expected);
  }
}

// What the page runs for each typed call, in the order of the calls, under a decimal-comma
// locale: the page functions' names and argument texts are what the pages expect.
TEST(MapStatementTest, TypedCallsBecomeThePagesStatements) {
  DecimalCommaLocale locale;
  ASSERT_TRUE(locale.ok()) << "de_DE.UTF-8 is not generated (scripts/install-deps.sh)";
  class Recorder : public CStatementMap {
   public:
    bool RunScript(const std::string& statement) override {
      sent.push_back(statement);
      return true;
    }
    std::vector<std::string> sent;
  } map;

  EXPECT_TRUE(map.ClearDriven());
  EXPECT_TRUE(map.ClearTrack());
  EXPECT_TRUE(map.PlotTrack({{25.052057, 121.508333}, {-33.75, -0.0000004}}));
  EXPECT_TRUE(map.PlotTrack({}));
  EXPECT_TRUE(map.MovePos(22.537, 114.0545, 270));
  EXPECT_TRUE(map.PlotDriven({{1.5, 2.25}}));
  EXPECT_TRUE(map.ClearPos());
  TripPart part{3, {{22.5, 114.25, 61, 0}, {22.5000004, 114.0, 0, 7}}};
  EXPECT_TRUE(map.ShowTrip("/card/it's#2", {part, TripPart{4, {}}}, 3, "km/h"));
  EXPECT_TRUE(map.SetTripCurrent(4, "mph"));
  EXPECT_TRUE(map.ShowTripIncidents({{22.5, 114.25, 3, 0, "impact", "Aufprall"}}));
  EXPECT_TRUE(map.ShowTripIncidents({}));
  EXPECT_TRUE(map.ClearTrip());
  EXPECT_EQ(map.sent, (std::vector<std::string>{
                          "pathdrived_delete()",
                          "path_delete()",
                          "path_plot(25.052057,121.508333)",
                          "path_plot(-33.750000,-0.000000)",
                          "movpos(22.537000, 114.054500)",
                          "pathdrived_plot(1.500000,2.250000)",
                          "pos_clear()",
                          "trip_begin('/card/it\\'s#2')",
                          "trip_part(3,[22.500000,114.250000,61,0,22.500000,114.000000,0,7])",
                          "trip_end(3,'km/h')",
                          "trip_current(4,'mph')",
                          "trip_incidents([22.500000,114.250000,3,0],['impact'],['Aufprall'])",
                          "trip_incidents([],[],[])",
                          "trip_clear()",
                      }));
}

// The address and the language are treated differently. An http or https address with a host and
// no blanks or line breaks is accepted and its quotes, backslashes and "<" are escaped; a language
// containing script characters is refused outright. The language is appended with "&" even if the
// address has no "?".
TEST(MapStatementTest, GoogleScriptAddressIsAnEscapedHttpString) {
  struct Case {
    const char* url;
    const char* language;
    const char* statement;  // nullptr: refused
  } cases[] = {
      {"https://maps.example/js?key=K&callback=initialize", "zh-CN",
       "loadGoogleMaps('https://maps.example/js?key=K&callback=initialize&language=zh-CN');"},
      {"http://127.0.0.1:8080/stub.js", "en",
       "loadGoogleMaps('http://127.0.0.1:8080/stub.js&language=en');"},
      // A quote in the setting cannot end the string and run script of its own.
      {"https://x.example/?a=');alert(1);//", "en",
       "loadGoogleMaps('https://x.example/?a=\\');alert(1);//&language=en');"},
      {"https://x.example/\\</script>", "de",
       "loadGoogleMaps('https://x.example/\\\\\\x3C/script\\x3E&language=de');"},
      {"", "en", nullptr},
      {"javascript:alert(1)", "en", nullptr},
      {"file:///etc/passwd", "en", nullptr},
      {"https://", "en", nullptr},
      {"https://a.example/ b", "en", nullptr},
      {"https://a.example/\nalert(1)", "en", nullptr},
      {"https://a.example/", "en');alert(1);//", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    std::string statement;
    EXPECT_EQ(FormatLoadGoogleMaps(c.url, c.language, statement), c.statement != nullptr);
    // A refusal must leave the statement empty, so a caller that ignores the result has no
    // half-built script to run.
    EXPECT_EQ(statement, c.statement ? c.statement : "");
  }
  // U+2028 counts as a line end in older JavaScript and would break a string literal there, so it
  // is written as an escape. The double quote is escaped too, although the literal is enclosed in
  // single quotes.
  EXPECT_EQ(JsStringLiteral("a\u2028b\"\t\x01"), "'a\\u2028b\\\"\\t\\x01'");
}

TEST(MapStatementTest, ProxySettingsAreCheckedNeverCutOrWrapped) {
  struct Case {
    int status;
    const char* host;
    const char* port;
    const char* user;
    bool ok;
    const char* server;
    QNetworkProxy::ProxyType type;
  } cases[] = {
      {0, "", "", "", true, "", QNetworkProxy::NoProxy},
      {0, "ignored", "x", "", true, "", QNetworkProxy::NoProxy},
      {1, "proxy.example", "3128", "", true, "http://proxy.example:3128", QNetworkProxy::HttpProxy},
      {2, "10.0.0.1", "1080", "", true, "socks5://10.0.0.1:1080", QNetworkProxy::Socks5Proxy},
      {1, " 10.0.0.1 ", " 8080 ", "u", true, "http://10.0.0.1:8080", QNetworkProxy::HttpProxy},
      {1, "::1", "3128", "", true, "http://[::1]:3128", QNetworkProxy::HttpProxy},
      {1, "[fe80::1]", "3128", "", true, "http://[fe80::1]:3128", QNetworkProxy::HttpProxy},
      {1, "proxy.example", "65535", "", true, "http://proxy.example:65535",
       QNetworkProxy::HttpProxy},
      {1, "proxy.example", "70000", "", false, "", QNetworkProxy::NoProxy},  // not 4464
      {1, "proxy.example", "0", "", false, "", QNetworkProxy::NoProxy},
      {1, "proxy.example", "-1", "", false, "", QNetworkProxy::NoProxy},
      {1, "proxy.example", "80a", "", false, "", QNetworkProxy::NoProxy},
      {1, "proxy.example", "", "", false, "", QNetworkProxy::NoProxy},
      {1, "", "8080", "", false, "", QNetworkProxy::NoProxy},
      {1, "bad host", "8080", "", false, "", QNetworkProxy::NoProxy},
      {1, "a..b", "8080", "", false, "", QNetworkProxy::NoProxy},
      {1, "x/y", "8080", "", false, "", QNetworkProxy::NoProxy},
      {3, "proxy.example", "8080", "", false, "", QNetworkProxy::NoProxy},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.host) + " " + c.port);
    // A password is set in every case, and the exact comparison of the server text below shows
    // that neither it nor the user name ends up in the address.
    ProxySettings s{c.status, c.host, c.port, c.user, "secret"};
    ProxyConfig config;
    QString error;
    EXPECT_EQ(BuildProxyConfig(s, config, error), c.ok) << error.toStdString();
    EXPECT_EQ(config.server.toStdString(), c.server);
    EXPECT_EQ(config.proxy.type(), c.type);
    // The error text is filled exactly when the settings are refused, so a caller can show it
    // without a further check.
    EXPECT_EQ(error.isEmpty(), c.ok);
  }

  // Lengths: at the limit accepted, one over refused.
  ProxyConfig config;
  QString error;
  // The host is 49 + 1 + 47 = 97 characters, split by a dot because a DNS label may have at most
  // 63. One more "h" makes the second label 48, still a valid length, so the refusal can come from
  // the total alone.
  QString label(49, QLatin1Char('h'));
  QString host97 = label + QLatin1Char('.') + QString(47, QLatin1Char('h'));
  ASSERT_EQ(host97.size(), 97);
  EXPECT_TRUE(BuildProxyConfig({1, host97, "80", "", ""}, config, error));
  EXPECT_FALSE(BuildProxyConfig({1, host97 + "h", "80", "", ""}, config, error));
  EXPECT_TRUE(BuildProxyConfig({1, "p", "80", QString(47, 'u'), QString(47, 'p')}, config, error));
  // The user name comes back at its full 47 characters: it was accepted whole, not shortened to
  // fit.
  EXPECT_EQ(config.user.size(), 47);
  EXPECT_FALSE(BuildProxyConfig({1, "p", "80", QString(48, 'u'), ""}, config, error));
  EXPECT_FALSE(BuildProxyConfig({1, "p", "80", "", QString(48, 'p')}, config, error));
  // The same config object held an HTTP proxy after the accepted call above. A refused call resets
  // it, so old proxy data does not survive a failure.
  EXPECT_EQ(config.proxy.type(), QNetworkProxy::NoProxy);
}

// An invalid QVariant answers "DONE", which the page cannot tell from a function returning that
// text. A type without a text form, such as the string list, gives an empty reply. 1 << 40 checks
// that integers beyond 32 bits are kept.
TEST(MapBridgeTest, RepliesAndFunctionNames) {
  struct Case {
    QVariant value;
    const char* reply;
  } cases[] = {
      {QVariant(), "DONE"},
      {QVariant(true), "true"},
      {QVariant(false), "false"},
      {QVariant(-42), "-42"},
      {QVariant(qlonglong(1) << 40), "1099511627776"},
      {QVariant(2.5), "2.500000"},
      {QVariant(QStringLiteral("DONE")), "DONE"},
      {QVariant(QStringLiteral("text")), "text"},
      {QVariant(QStringList{"a"}), ""},
  };
  {
    // The block limits the comma locale to these replies; 2.5 must still read "2.500000", since a
    // script would not take "2,500000" as one number.
    DecimalCommaLocale locale;
    for (const Case& c : cases) EXPECT_EQ(MakeBridgeReply(c.value).toStdString(), c.reply);
  }
  EXPECT_EQ(MakeBridgeReply(QString(2000, QLatin1Char('x'))).size(), 1023);
  // Never half a character: a surrogate pair that straddles the limit goes whole.
  QString pairs = QString(1022, QLatin1Char('x')) + QString::fromUtf8("\U0001F600\U0001F600");
  // QString counts UTF-16 units. After 1022 letters the first emoji takes units 1023 and 1024, so
  // a plain cut at 1023 would leave half of it; the reply stops at 1022 instead.
  EXPECT_EQ(MakeBridgeReply(pairs).size(), 1022);

  for (const char* good : {"CefjsCallFunction", "_x", "$y1"})
    EXPECT_TRUE(IsBridgeFunctionName(good));
  // A name may hold letters, digits, "_" and "$" and may not start with a digit. Dots, blanks and
  // brackets are refused, as is the empty name.
  for (const char* bad : {"", "1x", "a-b", "a b", "x);alert(1", "a.b"})
    EXPECT_FALSE(IsBridgeFunctionName(bad)) << bad;

  CMapBridge bridge;
  EXPECT_FALSE(
      bridge.RegisterFunction("a');alert('", [](const QVariantList&) { return QVariant(); }));
  EXPECT_TRUE(bridge.RegisterFunction("Echo", [](const QVariantList& a) { return a.value(0); }));
  EXPECT_EQ(bridge.call("Echo", {QStringLiteral("hi")}).toStdString(), "hi");
  // Calling a name that was not registered is no error for the page: it gets the same "DONE" as
  // from a function that returns nothing.
  EXPECT_EQ(bridge.call("Missing", {}).toStdString(), "DONE");
}

// The scheme, the host and the path must all match, while a query such as "?msg=x" does not affect
// the lookup. Parent steps are refused both in plain form and as "%2e%2e", and a refused address
// has an empty MIME type.
TEST(MapSchemeTest, ServesOnlyItsListAndEscapesProviderAddresses) {
  struct Case {
    const char* url;
    bool found;
    const char* mime;
  } cases[] = {
      {"tarvik://map/osm.html", true, "text/html"},
      {"tarvik://map/google.html?msg=x", true, "text/html"},
      {"tarvik://map/china.html", true, "text/html"},
      {"tarvik://map/leaflet/leaflet.js", true, "text/javascript"},
      {"tarvik://map/leaflet/images/marker-icon.png", true, "image/png"},
      {"tarvik://map/leaflet/../leaflet.js", false, ""},
      {"tarvik://map/leaflet/%2e%2e/leaflet.js", false, ""},
      {"tarvik://map/leaflet/leaflet.js.gz", false, ""},
      {"tarvik://map/leaflet/images/../../../../etc/passwd", false, ""},
      {"tarvik://map//etc/passwd", false, ""},
      {"tarvik://map/", false, ""},
      {"tarvik://other/osm.html", false, ""},
      {"http://map/osm.html", false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    MapSchemeReply reply = CMapSchemeHandler::Resolve(QUrl(QString::fromLatin1(c.url)));
    EXPECT_EQ(reply.found, c.found);
    EXPECT_EQ(reply.mimeType.toStdString(), c.mime);
    if (c.found) {
      EXPECT_FALSE(reply.body.isEmpty());
    }
  }

  // Both addresses are percent-encoded so that their own "&" and quotes stay inside one query
  // value. The first is then written into a script tag with its HTML characters escaped; the
  // second is no web address and must leave no trace in the page.
  QUrl china(QStringLiteral("tarvik://map/china.html?script=") +
             QUrl::toPercentEncoding("https://p.example/api?v=2.0&ak=K\"><script>x</script>") +
             QStringLiteral("&converter=") + QUrl::toPercentEncoding("javascript:alert(1)"));
  QByteArray page = CMapSchemeHandler::Resolve(china).body;
  EXPECT_TRUE(
      page.contains("<script "
                    "src=\"https://p.example/api?v=2.0&amp;ak=K&quot;&gt;&lt;script&gt;x&lt;/"
                    "script&gt;\"></script>"))
      << page.left(600).toStdString();
  EXPECT_FALSE(page.contains("javascript:"));
  EXPECT_FALSE(page.contains("<!--PROVIDER_SCRIPTS-->"));
}

// The page addresses are built from the settings alone, so the map needs neither Create nor a web
// view here. The temporary folder is declared first and therefore outlives the settings object
// that uses the files in it.
TEST(MapHostTest, PageAddressesCarryTheSettingsIntact) {
  const tarvik::test::TempDir dir;
  const std::string ini = dir / "Tarvik.ini";
  CAppSetting settings(ini, ini + ".key");
  CCefHtmlMap map(&settings);
  auto item = [](const QUrl& url, const char* key) {
    return QUrlQuery(url).queryItemValue(QLatin1String(key), QUrl::FullyDecoded).toStdString();
  };

  // An "&", "#" or "=" inside an address stays inside its value.
  const std::string tiles = "https://t.example/{z}/{x}/{y}.png?key=a&b=c%20d#frag";
  ASSERT_TRUE(settings.SaveOsmTileUrl(tiles));
  QUrl osm = map.PageUrl(CBaseHtmlMap::kOsmMap);
  EXPECT_EQ(
      osm.scheme().toStdString() + "://" + osm.host().toStdString() + osm.path().toStdString(),
      "tarvik://map/osm.html");
  // The "%20" in the setting must come back as these three characters and not as a blank. That
  // works only if its percent sign was itself encoded, as "%2520", before the address was put
  // together.
  EXPECT_EQ(item(osm, "tiles"), tiles);
  EXPECT_EQ(item(osm, "noleaflet"), LoadLangString(241));
  EXPECT_FALSE(osm.hasFragment());
  // A value the map cannot use never reaches the page: the public tiles stand in for it.
  ASSERT_TRUE(settings.SaveOsmTileUrl("javascript:alert(1)"));
  // Saving the unusable value succeeds; the check happens when the page address is built.
  EXPECT_EQ(item(map.PageUrl(CBaseHtmlMap::kOsmMap), "tiles"), CAppSetting::kDefaultOsmTileUrl);

  // Without a usable address the Google and China pages get the line that says so.
  for (const char* url :
       {"", "javascript:alert(1)", "https://maps.example/js?key=K&callback=initialize"}) {
    ASSERT_TRUE(settings.SaveGoogleUrl(url));
    QUrl google = map.PageUrl(CBaseHtmlMap::kGoogleMap);
    // A usable address gives an empty "msg", which is also what the query returns for an item that
    // is absent.
    EXPECT_EQ(item(google, "msg"), IsHttpUrl(url) ? "" : LoadLangString(240)) << url;
  }
  ASSERT_TRUE(settings.SaveChinaUrl("https://p.example/api?v=2.0&ak=KEY"));
  ASSERT_TRUE(settings.SaveChinaConverterUrl("https://p.example/convertor.js"));
  QUrl china = map.PageUrl(CBaseHtmlMap::kChinaMap);
  EXPECT_EQ(item(china, "script"), "https://p.example/api?v=2.0&ak=KEY");
  EXPECT_EQ(item(china, "converter"), "https://p.example/convertor.js");
  // Kinds on either side of the valid range give an empty URL rather than a default page.
  EXPECT_TRUE(map.PageUrl(3).isEmpty());
  EXPECT_TRUE(map.PageUrl(-1).isEmpty());
}

TEST(MapHostTest, EveryOperationFailsWhileUnattached) {
  const tarvik::test::TempDir dir;
  CAppSetting settings(dir / "Tarvik.ini", dir / "Tarvik.ini.key");
  CCefHtmlMap map(&settings);
  EXPECT_FALSE(map.Create(nullptr));
  EXPECT_FALSE(map.IsValid());
  EXPECT_FALSE(map.IsCreated());
  EXPECT_FALSE(map.RunScript("path_delete()"));
  EXPECT_FALSE(map.MovePos(22.3222, 114.0327, 90));
  EXPECT_FALSE(map.ClearPos());
  EXPECT_FALSE(map.ClearTrack());
  EXPECT_FALSE(map.ClearDriven());
  EXPECT_FALSE(map.PlotTrack({{22.5, 114.0}}));
  EXPECT_FALSE(map.PlotDriven({{22.5, 114.0}}));
  EXPECT_FALSE(map.ShowTrip("k", {TripPart{0, {{22.5, 114.0, 0, 0}}}}, 0, "km/h"));
  EXPECT_FALSE(map.SetTripCurrent(0, "km/h"));
  EXPECT_FALSE(map.ClearTrip());
  EXPECT_FALSE(map.SetMapType(2));
  EXPECT_FALSE(map.ApplyProxy());
  EXPECT_FALSE(map.LoadGoogleMaps("https://maps.example/js", "en"));
  EXPECT_EQ(map.EnableWindow(true), 0);
  EXPECT_EQ(map.ShowWindow(1), 0);
  QRect rect(1, 2, 3, 4);
  map.GetWindowRect(rect);
  EXPECT_EQ(rect, QRect(1, 2, 3, 4));
  map.MoveWindow(0, 0, 10, 10);  // nothing to move, nothing to crash
  EXPECT_EQ(map.GetMapType(), 0);
  EXPECT_EQ(map.GetView(), nullptr);
}

}  // namespace
