/*
 * Formats printf-style trace texts and passes them to one process-wide sink, kept in an atomic
 * pointer.
 */
#include "core/trace.h"

#include <atomic>
#include <cstdio>
#include <vector>

namespace tarvik {
namespace {
std::atomic<TraceSink> g_sink{nullptr};
}

TraceSink SetTraceSink(TraceSink sink) { return g_sink.exchange(sink); }

bool TraceEnabled() { return g_sink.load(std::memory_order_relaxed) != nullptr; }

void TraceWriteV(const char* file, int line, const char* format, va_list args) {
  // Read once into a local, so a sink cleared by another thread after the test cannot lead to a
  // null call.
  TraceSink sink = g_sink.load();
  if (!sink) return;
  char small[512];
  va_list copy;
  // The first pass uses up its argument list; args must stay unread for the second pass on texts
  // of 512 bytes or more.
  va_copy(copy, args);
  int n = std::vsnprintf(small, sizeof small, format, copy);
  va_end(copy);
  if (n < 0) return;
  if (static_cast<size_t>(n) < sizeof small) {
    sink(file, line, std::string(small, static_cast<size_t>(n)));
    return;
  }
  std::vector<char> big(static_cast<size_t>(n) + 1);
  std::vsnprintf(big.data(), big.size(), format, args);
  sink(file, line, std::string(big.data(), static_cast<size_t>(n)));
}

void TraceWrite(const char* file, int line, const char* format, ...) {
  va_list args;
  va_start(args, format);
  TraceWriteV(file, line, format, args);
  va_end(args);
}

}  // namespace tarvik
