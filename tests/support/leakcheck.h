// SPDX-License-Identifier: GPL-3.0-or-later
// Help for the sanitizer run: leaks inside libraries loaded at run time are named after them.
#pragma once

namespace tarvik::test {

// Makes sure this object, and with it the dlclose below, is linked into a test program.
void KeepRuntimeLoadedLibraries();

}  // namespace tarvik::test
