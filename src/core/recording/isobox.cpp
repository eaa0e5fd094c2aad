// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/recording/isobox.h"

#include "core/trace.h"

uint32_t BigEndian32(const uint8_t* p) {
  return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}
uint16_t BigEndian16(const uint8_t* p) { return static_cast<uint16_t>((p[0] << 8) | p[1]); }
uint64_t BigEndian64(const uint8_t* p) {
  return (uint64_t(BigEndian32(p)) << 32) | BigEndian32(p + 4);
}
uint32_t LittleEndian32(const uint8_t* p) {
  return (uint32_t(p[3]) << 24) | (uint32_t(p[2]) << 16) | (uint32_t(p[1]) << 8) | p[0];
}

std::string FourCCText(uint32_t code) {
  const uint8_t bytes[4] = {uint8_t(code >> 24), uint8_t(code >> 16), uint8_t(code >> 8),
                            uint8_t(code)};
  return tarvik::TraceEscaped(bytes, sizeof bytes);
}

uint32_t ReadBoxHeader(CParserFile& file, uint64_t& position, uint32_t& payloadLength) {
  uint8_t header[8] = {};
  file.Seek(position);
  file.Read(header, sizeof header);
  position = file.GetPosition();
  // A size field of 24 gives 16; a size field of 0 wraps to 4294967288.
  payloadLength = BigEndian32(header) - 8u;
  return BigEndian32(header + 4);
}

uint32_t FindBox(CParserFile& file, uint32_t wanted, uint64_t& position, uint64_t limit) {
  TRACE("WANTED:[%s]\n", FourCCText(wanted).c_str());
  uint64_t next = position;
  // 64-bit so that a wrapped payload length (size field below 8) always ends the search.
  uint64_t passed = 0;
  do {
    uint64_t payload = next;
    uint32_t length = 0;
    uint32_t type = ReadBoxHeader(file, payload, length);
    TRACE("   GET:[%s]\n", FourCCText(type).c_str());
    if (type == wanted) {
      position = payload;
      return length;
    }
    next = payload + length;
    passed += uint64_t(length) + 8;
  } while (passed < limit);
  return 0;
}

uint32_t FindBoxPath(CParserFile& file, std::initializer_list<uint32_t> path, uint64_t& position,
                     uint64_t limit) {
  if (path.size() == 0) return 0;
  uint64_t at = position;
  uint64_t within = limit;
  uint32_t length = 0;
  for (uint32_t type : path) {
    // A matching box with an empty payload also returns 0, so it ends the path as if it were
    // absent.
    length = FindBox(file, type, at, within);
    if (length == 0) return 0;
    within = length;
  }
  position = at;
  return length;
}
