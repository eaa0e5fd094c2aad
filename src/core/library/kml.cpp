#include "library/kml.h"

#include <cerrno>
#include <charconv>
#include <cstring>

#include "trace.h"

namespace {

constexpr const char* kReplacement = "\xEF\xBF\xBD";  // U+FFFD

// Length of the valid UTF-8 sequence at text[i] whose code point XML allows, or 0.
size_t XmlCharLength(const std::string& text, size_t i) {
  unsigned char c = static_cast<unsigned char>(text[i]);
  if (c < 0x80) return (c >= 0x20 || c == '\t' || c == '\n' || c == '\r') ? 1 : 0;
  size_t len;
  char32_t cp;
  if ((c & 0xE0) == 0xC0) {
    len = 2;
    cp = c & 0x1F;
  } else if ((c & 0xF0) == 0xE0) {
    len = 3;
    cp = c & 0x0F;
  } else if ((c & 0xF8) == 0xF0) {
    len = 4;
    cp = c & 0x07;
  } else {
    return 0;
  }
  if (i + len > text.size()) return 0;
  for (size_t k = 1; k < len; ++k) {
    unsigned char cc = static_cast<unsigned char>(text[i + k]);
    if ((cc & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (cc & 0x3F);
  }
  static constexpr char32_t kMinForLength[] = {0, 0, 0x80, 0x800, 0x10000};
  if (cp < kMinForLength[len] || cp > 0x10FFFF) return 0;  // overlong or out of range
  if ((cp >= 0xD800 && cp <= 0xDFFF) || cp == 0xFFFE || cp == 0xFFFF) return 0;
  return len;
}

std::string FormatFixed6(double value) {
  // to_chars ignores the process locale, unlike printf's "%f".
  char buf[400];
  auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, 6);
  return std::string(buf, res.ptr);
}

}  // namespace

std::string XmlEscapeText(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    char c = text[i];
    if (c == '&') {
      out += "&amp;";
    } else if (c == '<') {
      out += "&lt;";
    } else if (c == '>') {
      out += "&gt;";
    } else if (size_t len = XmlCharLength(text, i); len > 0) {
      out.append(text, i, len);
      i += len;
      continue;
    } else {
      out += kReplacement;
    }
    ++i;
  }
  return out;
}

CKml::~CKml() {
  if (m_pFile) std::fclose(m_pFile);
}

bool CKml::Open(const std::string& path) {
  if (m_pFile) {
    std::fclose(m_pFile);
    m_pFile = nullptr;
  }
  m_pFile = std::fopen(path.c_str(), "wb");
  if (!m_pFile) {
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
  return Write(FormatFixed6(lon) + "," + FormatFixed6(lat) + "," + std::to_string(alt) + "\n");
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
  if (std::fclose(m_pFile) != 0) ok = false;
  m_pFile = nullptr;
  return ok;
}
