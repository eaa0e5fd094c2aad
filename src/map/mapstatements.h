// SPDX-License-Identifier: GPL-3.0-or-later
// The texts of the statements the map view sends to its page, the typed calls that send them
// (CStatementMap), and the script that runs a batch of them. This is the one place that names the
// pages' functions; it has no Qt, so the tests' stand-in map speaks the same texts. Numbers
// always carry a "." decimal point, whatever the process locale: the page parses the statements
// as JavaScript, where a decimal comma would split an argument in two.
#pragma once

#include <string>
#include <vector>

#include "core/escaping.h"  // JsStringLiteral
#include "core/library/libraryviews.h"

// "movpos(%f, %f)" with decimal degrees.
std::string FormatMovPos(double latitude, double longitude);

// "%f" of printf in the C locale: six decimals, no thousands separators.
std::string FormatFixed6(double value);

// True for an address that starts with "http://" or "https://" (any letter case) and has a
// host, and holds no control characters or blanks.
bool IsHttpUrl(const std::string& url);

// "loadGoogleMaps('<url>&language=<language>');" with the address part as an escaped string
// literal. False, and statement empty, when url is not an http(s) address or the language code
// is not a plain code ("en", "zh-CN"): a quote in the setting must never become script.
bool FormatLoadGoogleMaps(const std::string& url, const std::string& language,
                          std::string& statement);

// One script that runs the statements in order at the page's top level, each exactly as if it
// had been run on its own: a statement that throws does not stop the ones after it. The first
// failure and the number of failures go to the page console (and so to the trace).
std::string BuildStatementBatch(const std::vector<std::string>& statements);

// One recording's part of a trip for the map: its valid fixes, in order, in decimal degrees.
struct TripPoint {
  double latitude = 0;
  double longitude = 0;
  int kmh = 0;
  int fix = 0;  // the fix's index in its recording (its time is fix / GPS rate)
};
struct TripPart {
  int recording = 0;  // the recording's index in the library
  std::vector<TripPoint> points;
};

// The statements that put a whole trip on the OpenStreetMap page: trip_begin(key), one
// trip_part per recording with points, trip_end(current, unit). unit is "km/h" or "mph".
std::vector<std::string> BuildTripStatements(const std::string& key,
                                             const std::vector<TripPart>& parts, int current,
                                             const std::string& unit);
// The statement that marks another recording of the trip as the current one.
std::string FormatTripCurrent(int current, const std::string& unit);

// An incident of the trip for the map: where and what, and the fix a click on it plays.
struct TripIncident {
  double latitude = 0;
  double longitude = 0;
  int recording = 0;
  int fix = 0;
  std::string kind;   // "impact", "braking", "acceleration", "swerve", "locked"
  std::string label;  // what the user reads for it (the kind's name in the interface language)
};
// The statement that puts the trip's incidents on the route (none clears them).
std::string FormatTripIncidents(const std::vector<TripIncident>& incidents);

// "showNotice('<text>')": the page's notice band says text (the pages' own messages use it too).
std::string FormatShowNotice(const std::string& text);

// A map driven by statements to its page: the typed calls of the library and of the trip are
// turned into the page's statements here, and every one goes out through RunScript, in the order
// of the calls. The web view implements RunScript; the tests record it.
class CStatementMap : public IHtmlMap {
 public:
  // Runs one statement in the page. False when the map is not attached; true otherwise,
  // whether or not the statement succeeds in the page.
  virtual bool RunScript(const std::string& statement) = 0;

  // "movpos(lat, lon)"; the heading is not passed on.
  bool MovePos(double latitude, double longitude, double heading) override;
  // "pos_clear()".
  bool ClearPos() override;
  bool ClearTrack() override;
  bool ClearDriven() override;
  // One "path_plot(lat,lon)" a point.
  bool PlotTrack(const std::vector<GeoPoint>& points) override;
  // One "pathdrived_plot(lat,lon)" a point.
  bool PlotDriven(const std::vector<GeoPoint>& points) override;

  // The whole trip (BuildTripStatements), the current recording of the trip shown, the trip's
  // incidents (none clears them), and no trip at all.
  bool ShowTrip(const std::string& key, const std::vector<TripPart>& parts, int current,
                const std::string& unit);
  bool SetTripCurrent(int current, const std::string& unit);
  bool ShowTripIncidents(const std::vector<TripIncident>& incidents);
  bool ClearTrip();
  // What the pointer resting on the route is told (that a click plays there).
  bool SetTripHint(const std::string& text);

 private:
  bool PlotPoints(const char* function, const std::vector<GeoPoint>& points);
};
