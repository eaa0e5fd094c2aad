/*
 * Probes the file first, so one that cannot be opened is told apart from one its parser rejects,
 * then lets the parser fill the info.
 */
#include "cli/recordinginput.h"

#include <cstring>

#include "core/recording/parserfile.h"
#include "core/recording/tarvikvideoparser.h"

RecordingInput ReadRecording(const std::string& path) {
  RecordingInput in;
  in.path = path;
  std::memset(&in.info, 0, sizeof in.info);
  {
    CParserFile probe;
    if (!probe.Open(path, in.error)) return in;
  }
  in.readable = true;
  auto parser = CreateVideoParser(path);
  parser->SetVideoInfo(&in.info);
  in.result = parser->LoadFromm_file(path);
  return in;
}
