// SPDX-License-Identifier: GPL-3.0-or-later
// Box helpers for ISO base-media files (MP4, MOV, 3GP): a 32-bit big-endian size that counts
// the 8 header bytes, then a four-character type. 64-bit and to-the-end sizes are not known to
// the cameras; their payload length wraps past the end of the file and ends a walk.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>

#include "core/recording/parserfile.h"

// Reads the header at position; position becomes the payload start. Returns the type and the
// payload length (size - 8, in 32-bit arithmetic). Bytes missing at the end of the file read
// as zero.
uint32_t ReadBoxHeader(CParserFile& file, uint64_t& position, uint32_t& payloadLength);

// Looks at the boxes from position on for the wanted type until the boxes passed reach limit
// (at least one box is looked at). On success position becomes the payload start and the
// payload length is returned; otherwise 0 and position is unchanged.
uint32_t FindBox(CParserFile& file, uint32_t wanted, uint64_t& position, uint64_t limit);

// FindBox for each type in turn, each inside the payload of the one before.
uint32_t FindBoxPath(CParserFile& file, std::initializer_list<uint32_t> path, uint64_t& position,
                     uint64_t limit);

// The four characters of a code for a trace line, bytes outside printable ASCII escaped.
std::string FourCCText(uint32_t code);

uint32_t BigEndian32(const uint8_t* p);
uint16_t BigEndian16(const uint8_t* p);
uint64_t BigEndian64(const uint8_t* p);
uint32_t LittleEndian32(const uint8_t* p);
