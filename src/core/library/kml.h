// SPDX-License-Identifier: GPL-3.0-or-later
// Writes a GPS track as a KML 2.2 document with one styled line-string placemark.
#pragma once

#include <cstdio>
#include <string>

class CKml {
 public:
  CKml() = default;
  ~CKml();
  CKml(const CKml&) = delete;
  CKml& operator=(const CKml&) = delete;

  // Creates the file, replacing an existing one. On failure traces the path and the system's
  // error text and returns false.
  bool Open(const std::string& path);
  // Document name, document description and the placemark's path description, UTF-8. XML
  // markup characters in them are escaped, so any file name gives a well-formed document.
  bool WriteHeader(const std::string& name, const std::string& description,
                   const std::string& pathDescription);
  // One coordinate line: longitude, latitude (six decimals, "." whatever the locale), altitude.
  bool WritePoint(double lat, double lon, int alt);
  // Closes the document and the file; false also when buffered data could not be written.
  bool WriteEnd();

  bool IsOpen() const { return m_pFile != nullptr; }

 private:
  bool Write(const std::string& text);

  FILE* m_pFile = nullptr;
};
