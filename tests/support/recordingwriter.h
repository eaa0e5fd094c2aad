// SPDX-License-Identifier: GPL-3.0-or-later
// Writers that lay out recordings byte by byte: ISO boxes and RIFF chunks in any order and
// nesting, with right or wrong sizes, the camera's telemetry records, and whole recordings
// whose media data may be a hole in a sparse file.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "core/recording/gpsinfo.h"
#include "tempdir.h"  // TempDir, which the recording tests write into

namespace tarvik::test {

class Bytes {
 public:
  Bytes() = default;
  Bytes(std::initializer_list<uint8_t> bytes) : m_data(bytes) {}

  Bytes& U8(uint8_t v);
  Bytes& Be16(uint16_t v);
  Bytes& Be32(uint32_t v);
  Bytes& Be64(uint64_t v);
  Bytes& Le16(uint16_t v);
  Bytes& Le32(uint32_t v);
  Bytes& Text(const std::string& s);  // without terminator
  Bytes& Raw(const void* p, size_t n);
  Bytes& Zeros(size_t n);
  Bytes& Append(const Bytes& other);
  Bytes& Truncate(size_t n);

  const std::vector<uint8_t>& data() const { return m_data; }
  size_t size() const { return m_data.size(); }
  uint8_t& operator[](size_t i) { return m_data[i]; }

 private:
  std::vector<uint8_t> m_data;
};
Bytes operator+(Bytes a, const Bytes& b);

// ---- ISO base-media boxes (size is big-endian and counts the header) ----
Bytes Box(const char* type, const Bytes& payload);
Bytes BoxWithSize(uint32_t sizeField, const char* type, const Bytes& payload);
Bytes Ftyp(const char* brand = "isom");
Bytes Mdhd(uint32_t timescale, uint64_t duration, int version = 0);
Bytes VisualEntry(const char* type, uint16_t width, uint16_t height);  // avc1, hvc1, mp4v...
Bytes Stsd(const std::vector<Bytes>& entries);
Bytes StsdWithCount(uint32_t count, const std::vector<Bytes>& entries);
Bytes Stsz(uint32_t sampleSize, uint32_t count);
Bytes Stco(const std::vector<uint32_t>& offsets);
// trak/mdia/(mdhd, minf/stbl/stsd) for a video track.
Bytes VideoTrak(uint16_t width, uint16_t height, uint32_t timescale, uint64_t duration,
                const char* entry = "avc1", int mdhdVersion = 0);
// trak/mdia/minf/stbl/(stsz, stco): a track that only locates samples.
Bytes TableTrak(const Bytes& stsz, const Bytes& stco);
Bytes Gps0(const std::vector<GpsInfo>& fixes);
Bytes Gsen(const std::vector<GSensorSample>& samples);
Bytes Gpsa(uint8_t rate);
Bytes Gsea(uint8_t rate, uint8_t range);
Bytes Idit(const std::string& text);

// ---- RIFF (sizes little-endian, counting the data only; no pad bytes added) ----
Bytes Chunk(const char* id, const Bytes& data);
Bytes ChunkWithSize(uint32_t sizeField, const char* id, const Bytes& data);
Bytes List(const char* type, const Bytes& contents);
Bytes ListWithSize(uint32_t sizeField, const char* type, const Bytes& contents);
Bytes Riff(const Bytes& contents);  // "RIFF" size "AVI " contents
Bytes Avih(uint32_t microSecPerFrame, uint32_t totalFrames);
Bytes StrhVideo();
Bytes StrhAudio();
Bytes StrfVideo(int32_t width, int32_t height);
Bytes StrfAudio();

// ---- telemetry ----
// A fix in the camera's form. latitude/longitude in decimal degrees are turned into ddmm.mmmm.
struct FixTime {
  int year = 0;  // full year; 0 = undated
  int month = 1, day = 1, hour = 0, minute = 0, second = 0;
};
GpsInfo MakeFix(double latitudeDeg, double longitudeDeg, int altitude, int speedKmh, int headingDeg,
                bool valid, FixTime time = {}, bool trailer = true);
// Stores the time as a gps0 block does (year - 2000, month 1-12).
void SetGps0Time(GpsInfo& fix, const FixTime& t);
// Stores the time as the MP4 GPS track does (year - 1900, month 0-11).
void SetTrackTime(GpsInfo& fix, const FixTime& t);
double DegreesToNmea(double degrees);

// ---- whole recordings ----
enum class GpsLayout {
  None,
  Gps0TopLevel,  // gps0 box at the top level / chunk in the header list
  Gps0InMoov,    // gps0 box directly inside moov
  GpsTrack,      // MP4: fixes as samples of the fifth track
};

struct RecordingSpec {
  uint16_t width = 1920;
  uint16_t height = 1080;
  uint32_t durationMs = 60000;
  std::vector<GpsInfo> fixes;
  uint8_t gpsRate = 1;
  std::vector<GSensorSample> samples;
  uint8_t gsensorRate = 10;
  uint8_t gsensorRange = 0;
  std::string idit;            // empty: no IDIT
  uint64_t mediaBytes = 4096;  // movie data; a hole when written sparse
  GpsLayout gpsLayout = GpsLayout::Gps0TopLevel;
  bool moovFirst = false;
  const char* videoEntry = "avc1";
  // GpsTrack only: a handler and a first sample entry for the fifth track (none when null), to
  // dress it as another kind of track.
  const char* gpsTrackHandler = nullptr;
  const char* gpsTrackEntry = nullptr;
  // GpsTrack only: 0 puts the fixes together at the start of mdat; otherwise fix i lies at
  // i * trackRecordSpacing into the media data, interleaved as a camera writes them.
  uint64_t trackRecordSpacing = 0;
};

// A file as pieces: bytes, or a run of zero bytes that a sparse write leaves as a hole.
struct Segment {
  Bytes bytes;
  uint64_t hole = 0;
};
using Layout = std::vector<Segment>;

Layout IsoRecording(const RecordingSpec& recipe);  // MP4, MOV and 3GP
Layout AviRecording(const RecordingSpec& recipe);
uint64_t LayoutSize(const Layout& layout);
Bytes Flatten(const Layout& layout);  // holes as zero bytes

// Writes the file (holes stay holes); throws std::runtime_error on failure.
void WriteLayout(const std::string& path, const Layout& layout);
void WriteBytes(const std::string& path, const Bytes& bytes);

}  // namespace tarvik::test
