// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/recording/mediaindex.h"

#include <algorithm>
#include <cstring>

#include "core/recording/isobox.h"
#include "core/recording/tarvikvideoparser.h"

namespace {

constexpr uint32_t kMoov = FourCC("moov"), kTrak = FourCC("trak"), kMdia = FourCC("mdia"),
                   kMinf = FourCC("minf"), kStbl = FourCC("stbl"), kUdta = FourCC("udta"),
                   kMvhd = FourCC("mvhd"), kMdhd = FourCC("mdhd"), kHdlr = FourCC("hdlr"),
                   kStsd = FourCC("stsd"), kStsz = FourCC("stsz"), kStco = FourCC("stco"),
                   kCo64 = FourCC("co64"), kStsc = FourCC("stsc"), kStts = FourCC("stts"),
                   kVide = FourCC("vide"), kSoun = FourCC("soun");
constexpr int64_t kEpoch1904 = 2082844800;  // seconds from 1904 to 1970
// Tables larger than this are not believed (a damaged size field).
constexpr uint32_t kMaxSamples = 1u << 21;
// The walk reads the head of a file in one go (the file type and the media data's header), a
// movie box that the head does not hold whole in one more read, and, once the top-level walk has
// stepped over the media data, everything after it in one read when that is no more than
// kTailBytes (the movie box and the camera's boxes of a recording whose movie box comes last).
constexpr size_t kHeadBytes = 4 * 1024;
constexpr uint64_t kTailBytes = 1024 * 1024;
// The camera's reader of a RIFF file reads its header lists and its last chunk.
constexpr size_t kRiffHead = 32 * 1024;
constexpr uint64_t kRiffTail = 4096;

bool IsVisualEntry(uint32_t type) {
  for (const char* v : {"avc1", "avc3", "hvc1", "hev1", "mp4v", "jpeg", "mjpa", "mjpb", "av01",
                        "vp09", "s263", "apcn", "apch", "apcs", "apco", "ap4h"})
    if (type == BigEndian32(reinterpret_cast<const uint8_t*>(v))) return true;
  return false;
}

struct Walker {
  CParserFile& file;
  MediaIndex& index;

  // The boxes inside [from, end): header reads only. At the top level, the rest of the file
  // after a box the head did not hold is read in one go when it is short.
  std::vector<BoxRef> Children(uint64_t from, uint64_t end, bool topLevel = false) {
    std::vector<BoxRef> boxes;
    uint64_t at = from;
    end = std::min(end, index.fileSize);
    while (at + 8 <= end && boxes.size() < 4096) {
      if (topLevel && !file.IsPreloaded(at, 8) && index.fileSize - at <= kTailBytes)
        file.Preload(at, static_cast<size_t>(index.fileSize - at));
      uint8_t h[16] = {};
      file.Seek(at);
      if (file.Read(h, 8) != 8) break;
      uint64_t size = BigEndian32(h);
      uint64_t header = 8;
      if (size == 1) {
        if (file.Read(h + 8, 8) != 8) break;
        size = BigEndian64(h + 8);
        header = 16;
      } else if (size == 0) {
        size = end - at;
      }
      if (size < header) break;
      BoxRef b;
      b.type = BigEndian32(h + 4);
      b.offset = at;
      b.payload = at + header;
      b.size = std::min<uint64_t>(size - header, end - b.payload);
      if (topLevel && b.type == kMoov && b.payload + b.size - at <= kTailBytes &&
          !file.IsPreloaded(at, b.payload + b.size - at))
        file.Preload(at, static_cast<size_t>(b.payload + b.size - at));
      // Read with the header: the buffer holds them already.
      file.Read(b.lead, static_cast<size_t>(std::min<uint64_t>(b.size, sizeof b.lead)));
      boxes.push_back(b);
      if (size > end - at) break;
      at += size;
    }
    return boxes;
  }

  std::vector<uint8_t> Payload(const BoxRef& b, size_t limit) {
    return ReadPayload(file, b, limit);
  }

  void Track(const BoxRef& trak) {
    MediaTrack t;
    std::vector<BoxRef> stbl;
    for (const BoxRef& b : Children(trak.payload, trak.payload + trak.size)) {
      if (b.type != kMdia) continue;
      for (const BoxRef& m : Children(b.payload, b.payload + b.size)) {
        if (m.type == kMdhd) {
          const auto p = Payload(m, 32);
          if (p.size() >= 20 && p[0] == 0) {
            t.timescale = BigEndian32(p.data() + 12);
            t.duration = BigEndian32(p.data() + 16);
          } else if (p.size() >= 32 && p[0] == 1) {
            t.timescale = BigEndian32(p.data() + 20);
            t.duration = BigEndian64(p.data() + 24);
          }
        } else if (m.type == kHdlr) {
          const auto p = Payload(m, 12);
          if (p.size() >= 12) t.handler = BigEndian32(p.data() + 8);
        } else if (m.type == kMinf) {
          for (const BoxRef& s : Children(m.payload, m.payload + m.size))
            if (s.type == kStbl) stbl = Children(s.payload, s.payload + s.size);
        }
      }
    }
    // Video and sound tables are long and say nothing about telemetry: only their headers.
    const bool media = t.handler == kVide || t.handler == kSoun;
    std::vector<uint32_t> sizes;
    std::vector<uint64_t> chunks;
    std::vector<uint8_t> stsc, stts;
    for (const BoxRef& s : stbl) {
      if (s.type == kStsd) {
        const auto p = Payload(s, 8 + 8 + 78);
        if (p.size() >= 16) t.sampleEntry = BigEndian32(p.data() + 12);
        if (p.size() >= 8 + 8 + 28 && (t.handler == kVide || IsVisualEntry(t.sampleEntry))) {
          t.width = BigEndian16(p.data() + 16 + 24);
          t.height = BigEndian16(p.data() + 16 + 26);
        }
      } else if (s.type == kStsz) {
        const auto p = Payload(s, 12);
        if (p.size() < 12) continue;
        t.fixedSampleSize = BigEndian32(p.data() + 4);
        t.sampleCount = std::min(BigEndian32(p.data() + 8), kMaxSamples);
        if (media) continue;
        if (t.fixedSampleSize == 0) {
          const auto all = Payload(s, 12 + 4ull * t.sampleCount);
          for (size_t k = 12; k + 4 <= all.size(); k += 4) sizes.push_back(BigEndian32(&all[k]));
        } else {
          sizes.assign(t.sampleCount, t.fixedSampleSize);
        }
      } else if (!media && (s.type == kStco || s.type == kCo64)) {
        const auto head = Payload(s, 8);
        if (head.size() < 8) continue;
        const uint32_t n = std::min(BigEndian32(head.data() + 4), kMaxSamples);
        const size_t width = s.type == kStco ? 4 : 8;
        const auto all = Payload(s, 8 + width * n);
        for (size_t k = 8; k + width <= all.size(); k += width)
          chunks.push_back(width == 4 ? BigEndian32(&all[k]) : BigEndian64(&all[k]));
      } else if (!media && s.type == kStsc) {
        stsc = Payload(s, 1 << 20);
      } else if (!media && s.type == kStts) {
        stts = Payload(s, 1 << 20);
      }
    }
    if (!media) Samples(t, sizes, chunks, stsc, stts);
    index.tracks.push_back(std::move(t));
  }

  static void Samples(MediaTrack& t, const std::vector<uint32_t>& sizes,
                      const std::vector<uint64_t>& chunks, const std::vector<uint8_t>& stsc,
                      const std::vector<uint8_t>& stts) {
    // Offsets: the chunks in order, each holding the samples stsc gives it.
    struct Run {
      uint32_t firstChunk, perChunk;
    };
    std::vector<Run> runs;
    if (stsc.size() >= 8) {
      const uint32_t n = BigEndian32(stsc.data() + 4);
      for (uint32_t k = 0; k < n && 8 + 12 * (k + 1) <= stsc.size(); ++k)
        runs.push_back({BigEndian32(&stsc[8 + 12 * k]), BigEndian32(&stsc[8 + 12 * k + 4])});
    }
    if (runs.empty()) runs.push_back({1, 1});
    size_t sample = 0;
    size_t run = 0;  // the run chunk c + 1 falls in; runs are in chunk order
    for (size_t c = 0; c < chunks.size() && sample < sizes.size(); ++c) {
      while (run + 1 < runs.size() && runs[run + 1].firstChunk <= c + 1) ++run;
      const uint32_t per = runs[run].firstChunk <= c + 1 ? runs[run].perChunk : 1;
      uint64_t at = chunks[c];
      for (uint32_t k = 0; k < per && sample < sizes.size(); ++k, ++sample) {
        t.samples.push_back({at, sizes[sample], 0, 0});
        at += sizes[sample];
      }
    }
    // Times from the decoding deltas.
    const double perMs = t.timescale ? 1000.0 / t.timescale : 0;
    uint64_t ticks = 0;
    size_t s = 0;
    if (stts.size() >= 8) {
      const uint32_t n = BigEndian32(stts.data() + 4);
      for (uint32_t k = 0; k < n && 8 + 8 * (k + 1) <= stts.size() && s < t.samples.size(); ++k) {
        const uint32_t count = BigEndian32(&stts[8 + 8 * k]);
        const uint32_t delta = BigEndian32(&stts[8 + 8 * k + 4]);
        for (uint32_t j = 0; j < count && s < t.samples.size(); ++j, ++s) {
          t.samples[s].timeMs = static_cast<int64_t>(ticks * perMs);
          t.samples[s].durationMs = static_cast<int64_t>(delta * perMs);
          ticks += delta;
        }
      }
    }
    for (; s < t.samples.size(); ++s) t.samples[s].timeMs = static_cast<int64_t>(ticks * perMs);
  }

  void Movie(const BoxRef& moov) {
    index.moovChildren = Children(moov.payload, moov.payload + moov.size);
    int tracks = 0;
    for (const BoxRef& b : index.moovChildren) {
      if (b.type == kMvhd) {
        const auto p = Payload(b, 32);
        int64_t created = 0;
        if (p.size() >= 20 && p[0] == 0) {
          created = BigEndian32(p.data() + 4);
          index.movieTimescale = BigEndian32(p.data() + 12);
          index.movieDuration = BigEndian32(p.data() + 16);
        } else if (p.size() >= 32 && p[0] == 1) {
          created = static_cast<int64_t>(BigEndian64(p.data() + 4));
          index.movieTimescale = BigEndian32(p.data() + 20);
          index.movieDuration = BigEndian64(p.data() + 24);
        }
        index.creationTime = created > 0 ? created - kEpoch1904 : 0;
      } else if (b.type == kTrak && tracks++ < 64) {
        Track(b);
      } else if (b.type == kUdta) {
        index.udta = Children(b.payload, b.payload + b.size);
      }
    }
  }
};

bool IsCameraBox(uint32_t type) {
  return type == FourCC("gps0") || type == FourCC("gsen") || type == FourCC("gpsa") ||
         type == FourCC("gsea") || type == FourCC("IDIT");
}

}  // namespace

ContainerKind ContainerOf(const uint8_t* head, size_t n) {
  if (n >= 12 && std::memcmp(head, "RIFF", 4) == 0) return ContainerKind::Riff;
  if (n < 8) return ContainerKind::Unknown;
  static const char* const kTypes[] = {"ftyp", "moov", "mdat", "free", "skip", "wide", "pnot"};
  for (const char* t : kTypes)
    if (std::memcmp(head + 4, t, 4) == 0) return ContainerKind::IsoMedia;
  return ContainerKind::Unknown;
}

std::vector<uint8_t> ReadBytes(CParserFile& file, uint64_t offset, size_t size) {
  std::vector<uint8_t> out;
  if (offset >= file.GetLength()) return out;
  size = static_cast<size_t>(std::min<uint64_t>(size, file.GetLength() - offset));
  out.resize(size);
  file.Seek(offset);
  out.resize(file.Read(out.data(), out.size()));
  return out;
}

std::vector<uint8_t> ReadPayload(CParserFile& file, const BoxRef& box, size_t limit) {
  return ReadBytes(file, box.payload, static_cast<size_t>(std::min<uint64_t>(box.size, limit)));
}

uint32_t MediaIndex::DurationMs() const {
  uint64_t ms = 0;
  if (const MediaTrack* v = VideoTrack(); v && v->timescale)
    ms = static_cast<uint64_t>(static_cast<unsigned __int128>(v->duration) * 1000 / v->timescale);
  if (ms == 0 && movieTimescale)
    ms = static_cast<uint64_t>(static_cast<unsigned __int128>(movieDuration) * 1000 /
                               movieTimescale);
  return static_cast<uint32_t>(std::min<uint64_t>(ms, UINT32_MAX));
}

const MediaTrack* MediaIndex::VideoTrack() const {
  for (const MediaTrack& t : tracks)
    if (t.width && t.height) return &t;
  return nullptr;
}

const BoxRef* MediaIndex::TopLevel(uint32_t type) const {
  for (const BoxRef& b : topLevel)
    if (b.type == type) return &b;
  return nullptr;
}

void BuildMediaIndex(CParserFile& file, MediaIndex& index) {
  index = MediaIndex{};
  index.fileSize = file.GetLength();
  file.Preload(0, kHeadBytes);
  file.Seek(0);
  const size_t n = file.Read(index.head, sizeof index.head);
  index.kind = ContainerOf(index.head, n);
  const auto readTail = [&] {
    if (index.fileSize < sizeof index.tail) return;
    file.Seek(index.fileSize - sizeof index.tail);
    file.Read(index.tail, sizeof index.tail);
  };
  if (index.kind != ContainerKind::IsoMedia) {
    // The camera's reader of a RIFF file checks its last chunk: the end of the file is kept.
    if (index.kind == ContainerKind::Riff && index.fileSize > kHeadBytes) {
      file.Preload(kHeadBytes, kRiffHead - kHeadBytes);
      if (index.fileSize > kRiffHead)
        file.Preload(index.fileSize - std::min<uint64_t>(index.fileSize - kRiffHead, kRiffTail),
                     kRiffTail);
    }
    readTail();
    return;
  }
  Walker w{file, index};
  index.topLevel = w.Children(0, index.fileSize, true);
  readTail();
  for (const BoxRef& b : index.topLevel) {
    if (IsCameraBox(b.type)) index.cameraBoxes = true;
    if (b.type == kMoov) w.Movie(b);
  }
  for (const BoxRef& b : index.moovChildren)
    if (IsCameraBox(b.type)) index.cameraBoxes = true;
}
