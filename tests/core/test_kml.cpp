// SPDX-License-Identifier: GPL-3.0-or-later
// The KML writer: byte-exact layout, well-formed XML whatever the texts, locale-proof numbers
// and honest failure results.
#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "core/library/kml.h"
#include "core/trace.h"
#include "tempdir.h"

namespace fs = std::filesystem;

namespace {

// The tests drive CKml through real files in a temporary folder and compare what lands on disk
// byte for byte. The fixed parts of the document are kept here as literals, and Expected threads
// the variable texts and the point lines between them. The fixture's Write runs the one order that
// succeeds, Open, WriteHeader, the points, then WriteEnd, and hands back the path for Read and
// xmllint. The failure test calls CKml directly instead, because there the steps are meant to
// return false.
const char kHead1[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<kml xmlns=\"http://www.opengis.net/kml/2.2\">\n"
    "  <Document>\n"
    "    <name>";
// The tab is part of the expected bytes although the lines around it are indented with spaces;
// evening it out here would fail every layout comparison.
const char kHead2[] = "</name>\n\t<description>";
const char kHead3[] =
    "</description>\n"
    "    <Style id=\"blueLine\">\n"
    "      <LineStyle>\n"
    "        <color>ffff0000</color>\n"
    "        <width>4</width>\n"
    "      </LineStyle>\n"
    "    </Style>\n"
    "    <Placemark>\n"
    "      <name>CAR PATH</name>\n"
    "      <description>GPS Path of Car DV ";
const char kHead4[] =
    "</description>\n"
    "      <styleUrl>#blueLine</styleUrl>\n"
    "      <LineString>\n"
    "        <altitudeMode>relative</altitudeMode>\n"
    "        <coordinates>\n";
// Each point line ends in its own line break, so this leading one leaves an empty line before the
// closing tag. It is there without any points too.
const char kTail[] =
    "\n"
    "        </coordinates>\n"
    "      </LineString>\n"
    "    </Placemark>\n"
    "  </Document>\n"
    "</kml>\n";

// The texts are inserted as given, so callers pass them already escaped, and the points as
// finished lines.
std::string Expected(const std::string& name, const std::string& description,
                     const std::string& pathDescription, const std::string& points) {
  return kHead1 + name + kHead2 + description + kHead3 + pathDescription + kHead4 + points + kTail;
}

// Latitude comes first, as WritePoint takes it, while the file has longitude first: {1, 2, 3} is
// written as "2.000000,1.000000,3".
struct Point {
  double lat, lon;
  int alt;
};

class KmlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = tmp_.path();
  }

  // The checks are EXPECT because ASSERT cannot be used in a function that returns a value; a
  // failed step is reported and the path still comes back.
  std::string Write(const std::string& file, const std::string& name,
                    const std::string& description, const std::string& pathDescription,
                    const std::vector<Point>& points) {
    std::string path = dir_ + "/" + file;
    CKml kml;
    EXPECT_TRUE(kml.Open(path));
    EXPECT_TRUE(kml.WriteHeader(name, description, pathDescription));
    for (const Point& p : points) EXPECT_TRUE(kml.WritePoint(p.lat, p.lon, p.alt));
    EXPECT_TRUE(kml.WriteEnd());
    // kml is still alive here, so it is WriteEnd and not the destructor that must have closed the
    // file before it is read.
    EXPECT_FALSE(kml.IsOpen());
    return path;
  }

  static std::string Read(const std::string& path) {
    // Binary mode keeps line endings as they are on disk. A file that cannot be opened reads as an
    // empty string.
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }

  // A real XML parser has the last word on well-formedness.
  static bool WellFormed(const std::string& path) {
    // The parser's messages are dropped and only its exit status counts, so a machine without
    // xmllint gives false as well.
    std::string cmd = "xmllint --noout '" + path + "' 2>/dev/null";
    return std::system(cmd.c_str()) == 0;
  }

  tarvik::test::TempDir tmp_;
  std::string dir_;
};

TEST_F(KmlTest, TrackLayoutIsByteExact) {
  // 2503.1234 N / 12130.5 E as the camera stores it, converted to degrees.
  const double lat = 25 + 3.1234 / 60, lon = 121 + 30.5 / 60;
  // Six decimals, rounded: -0.0000006 becomes -0.000001, while 0.0000004 becomes 0.000000.
  struct Case {
    const char* name;
    std::vector<Point> points;
    std::string coordinates;
  } cases[] = {
      {"one fix", {{lat, lon, 35}}, "121.508333,25.052057,35\n"},
      {"no valid fix at all", {}, ""},
      {"southern and western hemisphere, below sea level",
       {{-33.8688, -70.5, -12}, {0.0000004, -0.0000006, 0}},
       "-70.500000,-33.868800,-12\n-0.000001,0.000000,0\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string path = Write("FILE0001_2014_02_01_04-00-00.KML", "FILE0001.MP4", "",
                             "\"DCIM/FILE0001.MP4\" 2014/02/01 04:00:00", c.points);
    EXPECT_EQ(Read(path), Expected("FILE0001.MP4", "", "\"DCIM/FILE0001.MP4\" 2014/02/01 04:00:00",
                                   c.coordinates));
    EXPECT_TRUE(WellFormed(path));
  }
}

TEST_F(KmlTest, TextsAreEscapedSoTheDocumentStaysWellFormed) {
  // In the broken UTF-8 case \xC3 opens a two-byte sequence that '(' cannot continue, so only \xC3
  // is replaced and '(' stays. The literals are split because "\x01b" would be read as the single
  // character \x1b.
  struct Case {
    const char* what;
    std::string name;
    std::string written;
  } cases[] = {
      {"markup characters", "Tom & Jerry <1>.MP4", "Tom &amp; Jerry &lt;1&gt;.MP4"},
      {"text that looks like an entity or a closing tag", "&amp;</name>]]>",
       "&amp;amp;&lt;/name&gt;]]&gt;"},
      {"quotes and apostrophes need nothing", "it's \"x\".MP4", "it's \"x\".MP4"},
      {"UTF-8 outside ASCII is kept", "Fahrt_über_日本.MP4", "Fahrt_über_日本.MP4"},
      {"control characters and broken UTF-8 are replaced",
       "a\x01"
       "b\x1F\xFF\xC3(.MP4",
       "a\xEF\xBF\xBD"
       "b\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD(.MP4"},
      {"tab and line break stay", "a\tb\nc", "a\tb\nc"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The same text goes into all three header fields, so each of them is checked for escaping.
    std::string path =
        Write("t.KML", c.name, c.name, "\"DCIM/" + c.name + "\" 2014/02/01 04:00:00", {{1, 2, 3}});
    EXPECT_EQ(Read(path),
              Expected(c.written, c.written, "\"DCIM/" + c.written + "\" 2014/02/01 04:00:00",
                       "2.000000,1.000000,3\n"));
    EXPECT_TRUE(WellFormed(path));
  }
}

TEST_F(KmlTest, NumbersKeepTheirPointUnderACommaLocale) {
  ASSERT_NE(std::setlocale(LC_ALL, "de_DE.UTF-8"), nullptr) << "de_DE.UTF-8 is not installed";
  char probe[32];
  std::snprintf(probe, sizeof probe, "%f", 1.5);
  std::string localised = probe;
  std::string path = Write("de.KML", "x", "", "", {{48.137154, 11.576124, 519}});
  // The locale belongs to the whole process, so it is set back before the checks and later tests
  // do not inherit it.
  std::setlocale(LC_ALL, "C");

  EXPECT_EQ(localised, "1,500000");  // the locale really was in force
  EXPECT_EQ(Read(path), Expected("x", "", "", "11.576124,48.137154,519\n"));
}

TEST_F(KmlTest, SavingAgainReplacesTheFile) {
  // Fifty points make the first document longer than the second, so leftover bytes would show if
  // the file were not truncated.
  std::vector<Point> many(50, {1.5, 2.5, 10});
  std::string path = Write("same.KML", "first", "", "", many);
  path = Write("same.KML", "second", "", "", {{3, 4, 5}});
  EXPECT_EQ(Read(path), Expected("second", "", "", "4.000000,3.000000,5\n"));
}

std::vector<std::string> g_trace;
void CollectTrace(const char*, int, const std::string& text) { g_trace.push_back(text); }

TEST_F(KmlTest, FailuresAreReported) {
  CKml kml;
  EXPECT_FALSE(kml.WriteHeader("a", "b", "c"));
  EXPECT_FALSE(kml.WritePoint(1, 2, 3));
  EXPECT_FALSE(kml.WriteEnd());

  g_trace.clear();
  auto previous = tarvik::SetTraceSink(CollectTrace);
  std::string missing = dir_ + "/no/such/folder/x.KML";
  bool opened = kml.Open(missing);
  // The old sink returns before the first check, since a failing ASSERT leaves the test at once
  // and would keep CollectTrace installed.
  tarvik::SetTraceSink(previous);
  EXPECT_FALSE(opened);
  ASSERT_EQ(g_trace.size(), 2u);
  EXPECT_EQ(g_trace[0], "CKml::Open file  " + missing + " error!:");
  EXPECT_EQ(g_trace[1], "No such file or directory");
  EXPECT_FALSE(kml.WriteHeader("a", "b", "c"));
  EXPECT_FALSE(kml.WriteEnd());

  // A full disk shows up when the buffered document is flushed: the end must not claim success.
  if (fs::exists("/dev/full")) {
    ASSERT_TRUE(kml.Open("/dev/full"));
    // The result is left unchecked: the short header may still sit in the buffer, and the failure
    // need only surface in WriteEnd.
    kml.WriteHeader("a", "", "");
    EXPECT_FALSE(kml.WriteEnd());
    // A failed end closes the file all the same.
    EXPECT_FALSE(kml.IsOpen());
  }
}

}  // namespace
