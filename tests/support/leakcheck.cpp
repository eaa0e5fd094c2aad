// SPDX-License-Identifier: GPL-3.0-or-later
#include "leakcheck.h"

namespace tarvik::test {

void KeepRuntimeLoadedLibraries() {}

}  // namespace tarvik::test

#if defined(__SANITIZE_ADDRESS__)
// In sanitizer builds the test programs never unload a library. The engine's plug-ins and the
// OpenGL driver (Mesa's software driver under Xvfb) are unloaded before the leak check runs
// at exit, while memory they allocated is still held by their own globals; the check then
// reports those blocks from modules that are gone, as bare addresses no suppression can
// name. Kept loaded, the blocks are reachable or carry their module's name, and the module
// suppressions in scripts/lsan.supp apply. The program's own symbol takes precedence over
// the C library's for every library loaded into it.
extern "C" __attribute__((visibility("default"))) int dlclose(void*) { return 0; }
#endif
