// SPDX-License-Identifier: GPL-3.0-or-later
// Diagnostic trace lines, each tagged with the source file and line. Off until a sink is set.
// Trace texts are kept stable from release to release so support logs stay comparable; tests
// pin some of them.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <string>

namespace tarvik {

// Receives one formatted trace text with the place it came from. Must be thread-safe when the
// trace is used from several threads (the engine callback traces from libvlc's threads).
using TraceSink = void (*)(const char* file, int line, const std::string& text);

// Sets the process-wide sink; nullptr turns tracing off. Returns the previous sink.
TraceSink SetTraceSink(TraceSink sink);
bool TraceEnabled();

void TraceWrite(const char* file, int line, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
void TraceWriteV(const char* file, int line, const char* format, va_list args);

// Bytes read from a file, fit for a trace line: printable ASCII stays as it is, every other byte
// and the backslash become \xNN, so a hostile file cannot put control sequences into a log or a
// terminal.
std::string TraceEscaped(const void* data, size_t size);

}  // namespace tarvik

// printf-style; costs one atomic load when tracing is off.
#define TRACE(...)                                               \
  do {                                                           \
    if (::tarvik::TraceEnabled())                                \
      ::tarvik::TraceWrite(__FILE__, __LINE__, __VA_ARGS__);     \
  } while (0)
