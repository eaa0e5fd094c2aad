// tarvik-cli clip as a process: what it loads, and how it ends when it is stopped or raced.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "democard.h"
#include "runprocess.h"
#include "tempdir.h"

using namespace tarvik::test;
namespace fs = std::filesystem;

namespace {

std::string Media(const std::string& name) { return DemoCard() + "/DCIM/100MEDIA/" + name; }

// The dynamic loader's account of the files a run opened (LD_DEBUG goes to standard error).
ProcessResult LoaderTrace(std::vector<std::string> args) {
  args.insert(args.begin(), {"/usr/bin/env", "LD_DEBUG=files", CliPath()});
  return RunProcess(args);
}

// The media libraries are loaded by the clip command only: every other command starts without
// them (they pull in a hundred more libraries).
TEST(CliClipModule, OnlyClipLoadsTheMediaLibraries) {
  TempDir out;
  const std::vector<std::vector<std::string>> others = {
      {"--help"},
      {"--version"},
      {"scan", DemoCard()},
      {"info", Media("FILE0001.MP4")},
      {"track", Media("FILE0001.MP4")},
      {"export", "--format", "gpx", "--out", out.path(), Media("FILE0001.MP4")},
      {"events", DemoCard()},
  };
  for (const auto& args : others) {
    const ProcessResult r = LoaderTrace(args);
    SCOPED_TRACE(args[0]);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("libc.so"), std::string::npos) << "no loader trace: " << r.err;
    EXPECT_EQ(r.err.find("libavformat"), std::string::npos);
    EXPECT_EQ(r.err.find("libavcodec"), std::string::npos);
  }
  const ProcessResult r = LoaderTrace({"clip", "--at", Media("FILE0001.MP4") + "@3", "--before",
                                       "1", "--after", "1", "--out", out.path()});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.err.find("libavformat"), std::string::npos);
}

TEST(CliClipModule, VersionAnswersLikeTheWindowProgram) {
  const ProcessResult r = RunProcess({CliPath(), "--version"});
  EXPECT_EQ(r.status, 0);
  EXPECT_TRUE(std::regex_match(r.out, std::regex("tarvik-cli [0-9]+\\.[0-9]+\\.[0-9]+\n")))
      << r.out;
  EXPECT_EQ(r.err, "");
  const std::string window = TARVIK_BINARY_DIR "/src/app/tarvik";
  if (!fs::exists(window)) return;  // built without the window
  const ProcessResult w = RunProcess({window, "--version"});
  EXPECT_EQ("tarvik-cli" + w.out.substr(w.out.find(' ')), r.out);
}

}  // namespace
