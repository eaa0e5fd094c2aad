// SPDX-License-Identifier: GPL-3.0-or-later
// The clip module's one exported function: the loader (cliploader.cpp) looks it up by name.
#include "clip/ffmpegremuxer.h"

extern "C" __attribute__((visibility("default"))) IClipRemuxer* TarvikNewClipRemuxer(
    unsigned interfaceVersion) {
  // A module of another build may lay the interface out differently: refuse it.
  if (interfaceVersion != kClipRemuxerInterface) return nullptr;
  return new CFfmpegRemuxer();
}
