// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/recording/tarvikisomediaparser.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "core/recording/isobox.h"
#include "core/recording/layoutreaders.h"
#include "core/recording/timeutil.h"
#include "core/trace.h"

namespace {
constexpr uint32_t kFtyp = FourCC("ftyp");
constexpr uint32_t kMoov = FourCC("moov");
constexpr uint32_t kTrak = FourCC("trak");
constexpr uint32_t kMdia = FourCC("mdia");
constexpr uint32_t kMdhd = FourCC("mdhd");
constexpr uint32_t kMinf = FourCC("minf");
constexpr uint32_t kStbl = FourCC("stbl");
constexpr uint32_t kStsd = FourCC("stsd");
constexpr uint32_t kStsz = FourCC("stsz");
constexpr uint32_t kStco = FourCC("stco");
constexpr uint32_t kAvc1 = FourCC("avc1");
constexpr uint32_t kHvc1 = FourCC("hvc1");
constexpr uint32_t kGps0 = FourCC("gps0");
constexpr uint32_t kGsen = FourCC("gsen");
constexpr uint32_t kGpsa = FourCC("gpsa");
constexpr uint32_t kGsea = FourCC("gsea");
constexpr uint32_t kIdit = FourCC("IDIT");
constexpr uint32_t kHdlr = FourCC("hdlr");
}  // namespace

int CTarvikMp4Parser::LoadFromm_file(const std::string& path) {
  return RunParse(path, "CTarvikMp4Parser", [this] { return Walk(); });
}

bool CTarvikIsoMediaParser::Walk() {
  uint64_t position = 0;
  uint32_t length = 0;
  if (ReadBoxHeader(m_file, position, length) != kFtyp) {
    TRACE("Not start with 'ftyp'\r\n");
    return false;
  }
  TRACE("Start with 'ftyp'\r\n");
  TRACE("uiftypSize : %d\r\n", length);
  position += length;

  int tracks = 0;
  while (position < m_ullFileLength) {
    uint64_t payload = position;
    uint32_t type = ReadBoxHeader(m_file, payload, length);
    TRACE("[%s]\n", FourCCText(type).c_str());
    uint64_t next = payload + length;
    switch (type) {
      case kMoov:
        ReadMovie(payload, length);
        next = payload;
        break;
      case kTrak:
        if (!m_bMp4Layout) break;
        ++tracks;
        if (tracks == 4) ReadThumbnailTrack(payload, length);
        if (tracks == 5) ReadGpsTrack(payload, length);
        next = payload;
        break;
      case kGps0:
        m_ullGpsOffset = payload;
        m_uiGpsSize = length;
        TRACE("With FourCC 'gps0'\r\n");
        TRACE("gps0 size : %d\r\n", length);
        m_file.Seek(payload);
        ReadGps0Records(length);
        next = payload + uint64_t(sizeof(GpsInfo)) * (length / sizeof(GpsInfo));
        break;
      case kGsen:
        // The samples are only stepped over here; the library reads them when it plays.
        m_ullGsensorOffset = payload;
        m_uiGsensorSize = length;
        TRACE("With FourCC 'gsen'\r\n");
        TRACE("gps0 size : %d\r\n", length);
        next = payload + uint64_t(sizeof(GSensorSample)) * (length / sizeof(GSensorSample));
        break;
      case kGpsa:
        m_file.Seek(payload);
        m_file.Read(m_abyGpsParam, 4);
        break;
      case kGsea:
        m_file.Seek(payload);
        m_file.Read(m_abyGsensorParam, 4);
        break;
      case kIdit:
        m_file.Seek(payload);
        ReadIdit(length);
        break;
      default:
        break;
    }
    position = next;
  }
  return true;
}

void CTarvikIsoMediaParser::ReadMovie(uint64_t payload, uint32_t length) {
  // Duration from the first track's media header.
  uint64_t at = payload;
  uint32_t found = FindBoxPath(m_file, {kTrak, kMdia, kMdhd}, at, length);
  if (found) {
    uint8_t mdhd[32] = {};
    m_file.Seek(at);
    m_file.Read(mdhd, std::min<size_t>(found, sizeof mdhd));
    uint64_t timescale = 0;
    uint64_t duration = 0;
    if (mdhd[0] == 1) {  // 64-bit creation, modification and duration fields
      timescale = BigEndian32(mdhd + 20);
      duration = BigEndian64(mdhd + 24);
    } else {
      timescale = BigEndian32(mdhd + 12);
      duration = BigEndian32(mdhd + 16);
    }
    // A zero timescale leaves the duration 0, which makes the recording unusable.
    m_uiDurationMs =
        timescale
            ? static_cast<uint32_t>(static_cast<unsigned __int128>(duration) * 1000 / timescale)
            : 0;
  }

  // Picture size from the first track's sample description.
  at = payload;
  uint32_t stsdLength = FindBoxPath(m_file, {kTrak, kMdia, kMinf, kStbl, kStsd}, at, length);
  if (!stsdLength) return;
  uint8_t stsd[8] = {};
  m_file.Seek(at);
  m_file.Read(stsd, sizeof stsd);
  if (BigEndian32(stsd + 4) == 0) return;
  uint64_t entry = at + 8;
  uint32_t entryLength = FindBox(m_file, kAvc1, entry, stsdLength);
  if (!entryLength && m_bMp4Layout) {
    entry = at + 8;
    entryLength = FindBox(m_file, kHvc1, entry, stsdLength);
  }
  if (!entryLength) return;
  uint8_t visual[28] = {};
  m_file.Seek(entry);
  m_file.Read(visual, std::min<size_t>(entryLength, sizeof visual));
  m_usWidth = BigEndian16(visual + 24);
  m_usHeight = BigEndian16(visual + 26);
}

bool CTarvikIsoMediaParser::HoldsCameraFixes(uint64_t payload, uint32_t length, uint64_t stbl) {
  // Its handler, its first sample entry and its sample size: only 32-byte samples of a track
  // that is no other layout's and no text track are fixes.
  // The big-endian word at offset in the box found at `at`; 0 when the box is shorter.
  const auto wordIn = [this](uint32_t found, uint64_t at, uint32_t offset) -> uint32_t {
    if (found < offset + 4) return 0;
    uint8_t word[4] = {};
    m_file.Seek(at + offset);
    m_file.Read(word, 4);
    return BigEndian32(word);
  };
  uint64_t at = payload;
  uint32_t found = FindBoxPath(m_file, {kMdia, kHdlr}, at, length);
  const uint32_t handler = wordIn(found, at, 8);
  at = stbl;
  found = FindBox(m_file, kStsd, at, length);
  const uint32_t entry = wordIn(found, at, 12);
  at = stbl;
  found = FindBox(m_file, kStsz, at, length);
  const uint32_t sampleSize = wordIn(found, at, 4);
  return TrackMayHoldCameraFixes(handler, entry, sampleSize);
}

void CTarvikIsoMediaParser::ReadThumbnailTrack(uint64_t payload, uint32_t length) {
  uint8_t table[12] = {};
  uint64_t at = payload;
  uint32_t found = FindBoxPath(m_file, {kMdia, kMinf, kStbl, kStsz}, at, length);
  if (found > 11) {
    m_file.Seek(at);
    m_file.Read(table, sizeof table);
    m_uiThumbSize = BigEndian32(table + 4);
  }
  at = payload;
  found = FindBoxPath(m_file, {kMdia, kMinf, kStbl, kStco}, at, length);
  if (found > 11) {
    m_file.Seek(at);
    m_file.Read(table, sizeof table);
    m_ullThumbOffset =
        static_cast<uint64_t>(static_cast<int64_t>(static_cast<int32_t>(BigEndian32(table + 8))));
  }
  TRACE("thump jpg size:%d offset:%d\n", m_uiThumbSize, static_cast<int>(m_ullThumbOffset));
}

void CTarvikIsoMediaParser::ReadGpsTrack(uint64_t payload, uint32_t length) {
  uint64_t stbl = payload;
  if (!FindBoxPath(m_file, {kMdia, kMinf, kStbl}, stbl, length)) return;
  if (!HoldsCameraFixes(payload, length, stbl)) {
    TRACE("the fifth track holds no GPS fixes\n");
    return;
  }

  uint64_t at = stbl;
  uint32_t found = FindBox(m_file, kStsz, at, length);
  if (found > 11) {
    uint8_t stsz[12] = {};
    m_file.Seek(at);
    m_file.Read(stsz, sizeof stsz);
    m_file.SkipAsRead(found - sizeof stsz);  // the whole table counts as read
    m_uiGpsCount = BigEndian32(stsz + 8);
    m_uiGpsSize = BigEndian32(stsz + 4) * m_uiGpsCount;
  }
  // The offset table is searched from wherever the file position was left.
  at = m_file.GetPosition();
  found = FindBox(m_file, kStco, at, length);
  if (found > 15) m_ullGpsOffset = at + 8;
  TRACE("gps size:%d offset:%d\n", m_uiGpsSize, static_cast<int>(m_ullGpsOffset));

  if (m_uiGpsCount == 0 || m_ullGpsOffset >= m_ullFileLength) return;
  // Entries past the end of the file read nothing and change nothing, and once the start time
  // is known only the last record read matters (its trailer decides the result), so the walk
  // jumps ahead instead of reading every fix of a long recording at scattered places.
  const uint64_t entriesInFile = (m_ullFileLength - m_ullGpsOffset + 3) / 4;
  const uint64_t end = std::min<uint64_t>(m_uiGpsCount, entriesInFile);
  // The table is read in blocks so that reading it does not alternate with the fixes it points
  // at, which usually lie far away in the media data.
  constexpr uint64_t kBlock = 1024;
  std::vector<uint8_t> table;
  uint64_t tableFirst = 0;
  uint8_t entry[4] = {};
  for (uint64_t i = 0; i < end; ++i) {
    if (m_bTimeFound && i + 2 < end) i = end - 2;
    if (table.empty() || i < tableFirst || i >= tableFirst + table.size() / 4) {
      tableFirst = i;
      table.assign(4 * std::min(kBlock, end - i), 0);
      m_file.Seek(m_ullGpsOffset + 4 * i);
      table.resize(m_file.Read(table.data(), table.size()));
      if (table.empty()) break;
    }
    // A cut-off last entry keeps the bytes of the one before it for what is missing.
    const size_t at = static_cast<size_t>(4 * (i - tableFirst));
    std::memcpy(entry, table.data() + at, std::min<size_t>(4, table.size() - at));
    GpsInfo fresh;
    m_file.Seek(BigEndian32(entry));
    size_t n = m_file.Read(&fresh, sizeof fresh);
    std::memcpy(&m_record, &fresh, n);
    const GpsInfo& r = m_record;
    // A dated fix with an impossible date does not stop the search; the next dated fix may
    // carry a good one.
    if (!m_bTimeFound && r.byYear != 0) {
      int year = r.byYear + 1900;
      if (year <= 1970) year = r.byYear + 1970;
      if (IsValidDateTime(year, r.byMonth + 1, r.byDay, r.byHour, r.byMinute, r.bySecond)) {
        m_tmBegin = UtcRecordToLocalTime(r);
        NormalisedGpsRate();
        m_bTimeFound = true;
      }
    }
  }
}
