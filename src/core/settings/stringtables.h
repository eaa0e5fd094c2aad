// SPDX-License-Identifier: GPL-3.0-or-later
// The text files of resources/strings, compiled into the program by the build (the definitions
// are generated into the build folder). language.cpp parses them on first use.
#pragma once

#include <cstddef>

struct StringTableBlob {
  const char* name;  // file name, for diagnostics
  const unsigned char* data;
  size_t size;
};

extern const StringTableBlob kStringTableBlobs[];
extern const size_t kStringTableBlobCount;
