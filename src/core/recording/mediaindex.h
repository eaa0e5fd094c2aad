// SPDX-License-Identifier: GPL-3.0-or-later
// What a recording's container says about itself, from one walk over its headers: the kind of
// container (recognised by content), the top-level boxes, the movie's user data and, per track,
// its handler, sample entry and sample tables. The walk reads box headers and the small header
// boxes only, never media data, so every telemetry reader can probe a recording from it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/recording/parserfile.h"

enum class ContainerKind { Unknown, IsoMedia, Riff };

struct BoxRef {
  uint32_t type = 0;
  uint64_t offset = 0;    // of the header
  uint64_t payload = 0;   // of the payload
  uint64_t size = 0;      // of the payload; clipped to the file
  uint8_t lead[16] = {};  // the payload's first bytes (zeros past its end)
};

struct MediaSample {
  uint64_t offset = 0;
  uint32_t size = 0;
  int64_t timeMs = 0;      // media time of its start
  int64_t durationMs = 0;  // how long it lasts
};

struct MediaTrack {
  uint32_t handler = 0;      // 'vide', 'soun', 'meta', 'text', 'sbtl', ...
  uint32_t sampleEntry = 0;  // first sample entry's type ('avc1', 'gpmd', 'camm', 'tx3g', ...)
  uint32_t timescale = 0;
  uint64_t duration = 0;           // in timescale units
  uint16_t width = 0, height = 0;  // of a visual sample entry
  uint32_t fixedSampleSize = 0;    // stsz's sample size; 0 when the sizes vary
  // The samples, for tracks that are neither video nor sound (their tables are skipped).
  std::vector<MediaSample> samples;
  uint32_t sampleCount = 0;  // from stsz, for every track
};

struct MediaIndex {
  ContainerKind kind = ContainerKind::Unknown;
  uint64_t fileSize = 0;
  std::vector<BoxRef> topLevel;
  std::vector<BoxRef> udta;  // children of moov/udta
  std::vector<MediaTrack> tracks;
  std::vector<BoxRef> moovChildren;
  uint32_t movieTimescale = 0;
  uint64_t movieDuration = 0;
  int64_t creationTime = 0;  // mvhd, seconds since 1970 (0 when unset)
  bool cameraBoxes = false;  // gps0, gsen, gpsa, gsea or IDIT where the camera puts them
  uint8_t head[16] = {};     // the first bytes of the file
  uint8_t tail[16] = {};     // the last bytes
  uint32_t DurationMs() const;
  const MediaTrack* VideoTrack() const;
  const BoxRef* TopLevel(uint32_t type) const;
};

// The container kind from the first bytes: "RIFF", or an ISO box type at offset 4.
ContainerKind ContainerOf(const uint8_t* head, size_t n);

// Walks the headers of the open file. Throws CParserFileError on an I/O error.
void BuildMediaIndex(CParserFile& file, MediaIndex& index);

// The payload of a box read whole (at most limit bytes).
std::vector<uint8_t> ReadPayload(CParserFile& file, const BoxRef& box, size_t limit = 1 << 20);
std::vector<uint8_t> ReadBytes(CParserFile& file, uint64_t offset, size_t size);
