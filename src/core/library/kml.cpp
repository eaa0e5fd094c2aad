// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/library/kml.h"

#include <cerrno>
#include <cstring>

#include "core/library/trackformat.h"
#include "core/trace.h"

CKml::~CKml() {
  if (m_pFile) std::fclose(m_pFile);
}

bool CKml::Open(const std::string& path) {
  // A file still open from before is closed as it stands, without its closing tags.
  if (m_pFile) {
    std::fclose(m_pFile);
    m_pFile = nullptr;
  }
  m_pFile = std::fopen(path.c_str(), "wb");
  if (!m_pFile) {
    // Saved first, since later calls may change errno.
    int err = errno;
    char message[1024];
    const char* text = strerror_r(err, message, sizeof message);
    TRACE("CKml::Open file  %s error!:", path.c_str());
    TRACE("%s", text);
    return false;
  }
  return true;
}

bool CKml::Write(const std::string& text) {
  // True means that stdio took the bytes, perhaps only into its buffer. The callers check m_pFile
  // beforehand.
  return std::fwrite(text.data(), 1, text.size(), m_pFile) == text.size();
}

bool CKml::WriteHeader(const std::string& name, const std::string& description,
                       const std::string& pathDescription) {
  if (!m_pFile) return false;
  std::string head;
  head += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  head += "<kml xmlns=\"http://www.opengis.net/kml/2.2\">\n";
  head += "  <Document>\n    <name>" + XmlEscapeText(name) + "</name>\n";
  head += "\t<description>" + XmlEscapeText(description) + "</description>\n";
  // KML colours run alpha, blue, green, red, so ffff0000 is opaque blue.
  head +=
      "    <Style id=\"blueLine\">\n"
      "      <LineStyle>\n"
      "        <color>ffff0000</color>\n"
      "        <width>4</width>\n"
      "      </LineStyle>\n"
      "    </Style>\n"
      "    <Placemark>\n"
      "      <name>CAR PATH</name>\n"
      "      <description>GPS Path of Car DV " +
      XmlEscapeText(pathDescription) +
      "</description>\n"
      "      <styleUrl>#blueLine</styleUrl>\n"
      "      <LineString>\n"
      "        <altitudeMode>relative</altitudeMode>\n"
      "        <coordinates>\n";
  return Write(head);
}

bool CKml::WritePoint(double lat, double lon, int alt) {
  if (!m_pFile) return false;
  return Write(FormatFixed(lon, 6) + "," + FormatFixed(lat, 6) + "," + std::to_string(alt) + "\n");
}

bool CKml::WriteEnd() {
  if (!m_pFile) return false;
  bool ok = Write(
      "\n"
      "        </coordinates>\n"
      "      </LineString>\n"
      "    </Placemark>\n"
      "  </Document>\n"
      "</kml>\n");
  // Closing flushes the buffer, so a full disk may show only here.
  if (std::fclose(m_pFile) != 0) ok = false;
  m_pFile = nullptr;
  return ok;
}
