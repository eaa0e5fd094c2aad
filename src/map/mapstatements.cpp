// SPDX-License-Identifier: GPL-3.0-or-later
#include "map/mapstatements.h"

#include <cctype>
#include <charconv>
#include <cstdio>

std::string FormatFixed6(double value) {
  // The largest double has 309 digits before the point; a sign, the point and six decimals make
  // 317 characters, so to_chars always has room and its error code needs no check.
  char buf[330];
  auto result = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, 6);
  // to_chars writes no terminating null, so the string is cut at result.ptr. 48.1 gives
  // "48.100000".
  return std::string(buf, result.ptr);
}

std::string FormatMovPos(double latitude, double longitude) {
  return "movpos(" + FormatFixed6(latitude) + ", " + FormatFixed6(longitude) + ")";
}

bool IsHttpUrl(const std::string& url) {
  std::string lower;
  for (char c : url.substr(0, 8))
    lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  size_t start;
  if (lower.rfind("https://", 0) == 0) {
    start = 8;
  } else if (lower.rfind("http://", 0) == 0) {
    start = 7;
  } else {
    return false;
  }
  if (start >= url.size() || url[start] == '/' || url[start] == '?' || url[start] == '#')
    return false;
  // Read as unsigned char, so UTF-8 bytes from 0x80 up pass; as signed char they would be negative
  // and count as blanks.
  for (unsigned char c : url)
    if (c <= 0x20 || c == 0x7f) return false;
  return true;
}

namespace {

std::string FormatTripEnd(int current, const std::string& unit) {
  return "trip_end(" + std::to_string(current) + "," + JsStringLiteral(unit) + ")";
}

// Letters, digits, "-" and "_" only, 1 to 16 characters. This also keeps "&", "=" and "#" out, so
// the code cannot add to or cut off the query it is appended to.
bool IsLanguageCode(const std::string& code) {
  if (code.empty() || code.size() > 16) return false;
  for (unsigned char c : code)
    if (!std::isalnum(c) && c != '-' && c != '_') return false;
  return true;
}

}  // namespace

bool FormatLoadGoogleMaps(const std::string& url, const std::string& language,
                          std::string& statement) {
  // Cleared before the checks, so a refused call cannot leave the caller with an earlier
  // statement.
  statement.clear();
  if (!IsHttpUrl(url) || !IsLanguageCode(language)) return false;
  // The language is joined with "&", so url is expected to carry its "?" part already.
  statement = "loadGoogleMaps(" + JsStringLiteral(url + "&language=" + language) + ");";
  return true;
}

// The statements travel as a list of strings and are joined in the page, each inside its own
// try block, and run by one global (indirect) eval: a var or function a statement declares is
// global, as when it ran alone. One eval parses the whole batch, which matters for the 18,000
// statements of a long track. Should the joined text not parse (a statement that is itself
// malformed), nothing of it has run yet, and each statement is run alone instead.
std::string BuildStatementBatch(const std::vector<std::string>& statements) {
  // Only a reservation: 600 covers the fixed script, 4 the quotes and comma of each entry.
  // Escaping may need more, and the string then grows.
  size_t size = 600;
  for (const std::string& s : statements) size += s.size() + 4;
  std::string out;
  out.reserve(size);
  // f counts the failures; e1 and s1 keep the first one. The handler hangs on window because code
  // run by a global eval cannot see this function's locals. The newlines around l[i] keep a
  // trailing "//" comment from swallowing the closing brace. Statement 0 becomes
  // "try{\nA\n}catch(e){__tarvikBatchFail(e,0)}". A SyntaxError thrown while a statement runs is
  // caught by its own try, so one that reaches the outer catch comes from parsing.
  out +=
      "(function(l){var f=0,e1=null,s1='';var g=eval;"
      "window.__tarvikBatchFail=function(e,i){if(!f++){e1=e;s1=l[i];}};"
      "var c='';for(var "
      "i=0;i<l.length;i++)c+='try{\\n'+l[i]+'\\n}catch(e){__tarvikBatchFail(e,'+i+')}\\n';"
      "try{g(c);}catch(x){if(!(x instanceof SyntaxError))throw x;"
      "for(var j=0;j<l.length;j++){try{g(l[j]);}catch(e){__tarvikBatchFail(e,j);}}}"
      "if(f)console.error('map statement failed: '+s1+': '+e1+(f>1?' ('+f+' statements "
      "failed)':''));"
      "})([";
  bool first = true;
  for (const std::string& s : statements) {
    if (!first) out += ',';
    first = false;
    AppendScriptJsonString(out, s);
  }
  out += "]);";
  return out;
}

std::vector<std::string> BuildTripStatements(const std::string& key,
                                             const std::vector<TripPart>& parts, int current,
                                             const std::string& unit) {
  std::vector<std::string> out;
  out.reserve(parts.size() + 2);
  out.push_back("trip_begin(" + JsStringLiteral(key) + ")");
  for (const TripPart& part : parts) {
    // A part without points gets no statement. The others are unaffected, as each names its
    // recording itself rather than by position.
    if (part.points.empty()) continue;
    std::string s = "trip_part(" + std::to_string(part.recording) + ",[";
    s.reserve(s.size() + part.points.size() * 36);
    bool first = true;
    // One flat array with four numbers a point: latitude, longitude, speed, fix. 48.1, 11.5 at 50
    // km/h and fix 3 becomes "48.100000,11.500000,50,3", so the reader must step by four.
    for (const TripPoint& p : part.points) {
      if (!first) s += ',';
      first = false;
      s += FormatFixed6(p.latitude);
      s += ',';
      s += FormatFixed6(p.longitude);
      s += ',';
      s += std::to_string(p.kmh);
      s += ',';
      s += std::to_string(p.fix);
    }
    s += "])";
    out.push_back(std::move(s));
  }
  out.push_back(FormatTripEnd(current, unit));
  return out;
}

std::string FormatTripCurrent(int current, const std::string& unit) {
  return "trip_current(" + std::to_string(current) + "," + JsStringLiteral(unit) + ")";
}

std::string FormatShowNotice(const std::string& text) {
  return "showNotice(" + JsStringLiteral(text) + ")";
}

// Builds three parallel arrays: incident i owns entries 4*i to 4*i+3 of points and entry i of
// kinds and labels. No incidents gives "trip_incidents([],[],[])".
std::string FormatTripIncidents(const std::vector<TripIncident>& incidents) {
  std::string points = "[", kinds = "[", labels = "[";
  for (size_t i = 0; i < incidents.size(); ++i) {
    const TripIncident& t = incidents[i];
    // The three separators are added together; a skipped one would shift an array against the
    // others.
    if (i) {
      points += ',';
      kinds += ',';
      labels += ',';
    }
    points += FormatFixed6(t.latitude) + ',' + FormatFixed6(t.longitude) + ',' +
              std::to_string(t.recording) + ',' + std::to_string(t.fix);
    kinds += JsStringLiteral(t.kind);
    // An incident without a label shows its kind instead, so labels keeps one entry per incident.
    labels += JsStringLiteral(t.label.empty() ? t.kind : t.label);
  }
  return "trip_incidents(" + points + "]," + kinds + "]," + labels + "])";
}

bool CStatementMap::MovePos(double latitude, double longitude, double) {
  return RunScript(FormatMovPos(latitude, longitude));
}

bool CStatementMap::ClearPos() { return RunScript("pos_clear()"); }

bool CStatementMap::ClearTrack() { return RunScript("path_delete()"); }

bool CStatementMap::ClearDriven() { return RunScript("pathdrived_delete()"); }

// Sends no path_delete() first; a caller that wants the old track gone calls ClearTrack before
// this.
bool CStatementMap::PlotTrack(const std::vector<GeoPoint>& points) {
  return PlotPoints("path_plot", points);
}

bool CStatementMap::PlotDriven(const std::vector<GeoPoint>& points) {
  return PlotPoints("pathdrived_plot", points);
}

// "name(lat,lon)": no blank after the comma, unlike movpos; the page takes either.
bool CStatementMap::PlotPoints(const char* function, const std::vector<GeoPoint>& points) {
  std::string statement;
  // Each point is a statement of its own, sent in order. An empty list sends nothing and counts as
  // success.
  for (const GeoPoint& point : points) {
    statement.assign(function);
    statement += '(';
    statement += FormatFixed6(point.latitude);
    statement += ',';
    statement += FormatFixed6(point.longitude);
    statement += ')';
    if (!RunScript(statement)) return false;
  }
  return true;
}

bool CStatementMap::ShowTrip(const std::string& key, const std::vector<TripPart>& parts,
                             int current, const std::string& unit) {
  // The whole list is built before the first statement goes out. If RunScript fails midway,
  // trip_end is not sent.
  for (const std::string& statement : BuildTripStatements(key, parts, current, unit))
    if (!RunScript(statement)) return false;
  return true;
}

bool CStatementMap::SetTripCurrent(int current, const std::string& unit) {
  return RunScript(FormatTripCurrent(current, unit));
}

bool CStatementMap::ShowTripIncidents(const std::vector<TripIncident>& incidents) {
  return RunScript(FormatTripIncidents(incidents));
}

bool CStatementMap::ClearTrip() { return RunScript("trip_clear()"); }

bool CStatementMap::SetTripHint(const std::string& text) {
  return RunScript("trip_hint(" + JsStringLiteral(text) + ")");
}
