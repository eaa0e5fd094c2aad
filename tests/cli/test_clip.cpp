// SPDX-License-Identifier: GPL-3.0-or-later
// tarvik-cli clip as a process: what it loads, and how it ends when it is stopped or raced.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "democard.h"
#include "runprocess.h"
#include "tempdir.h"

using namespace tarvik::test;
namespace fs = std::filesystem;

extern "C" char** environ;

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

// --at NAME@S names one recording; a name that several recordings of the card share is said to
// be ambiguous, not "not one of the recordings".
TEST(CliClipAt, ANameSharedBySeveralRecordingsIsAmbiguous) {
  TempDir card, out;
  for (const char* folder : {"100MEDIA", "101MEDIA", "102MEDIA"}) {
    const fs::path dir = fs::path(card.path()) / "DCIM" / folder;
    fs::create_directories(dir);
    fs::copy_file(Media("FILE0001.MP4"), dir / "FILE0001.MP4");
  }
  ProcessResult r =
      RunProcess({CliPath(), "clip", "--at", "FILE0001.MP4@3", "--out", out.path(), card.path()});
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("3 recordings of"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("give its path"), std::string::npos) << r.err;
  // Its path is one of them.
  r = RunProcess({CliPath(), "clip", "--at", card / "DCIM/101MEDIA/FILE0001.MP4@3", "--out",
                  out.path(), card.path()});
  EXPECT_EQ(r.status, 0) << r.err;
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

// A clip process held in the middle of its work: its progress goes to a pipe that is full
// before it starts, so its first progress line (at 10 %, after it has claimed its part files)
// blocks until the pipe is drained. What it does next is up to the test, and never a race.
class HeldClip {
 public:
  explicit HeldClip(const std::vector<std::string>& args) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return;
    m_read = fds[0];
    ::fcntl(fds[1], F_SETPIPE_SZ, 4096);
    const int size = ::fcntl(fds[1], F_GETPIPE_SZ);
    const std::string fill(size, '.');
    ::fcntl(fds[1], F_SETFL, O_NONBLOCK);
    while (::write(fds[1], fill.data(), fill.size()) > 0) {
    }
    ::fcntl(fds[1], F_SETFL, 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDERR_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    std::vector<std::string> argv = args;
    argv.insert(argv.begin(), CliPath());
    std::vector<char*> raw;
    for (std::string& a : argv) raw.push_back(a.data());
    raw.push_back(nullptr);
    if (posix_spawn(&m_pid, raw[0], &actions, nullptr, raw.data(), environ) != 0) m_pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
  }
  ~HeldClip() {
    if (m_pid > 0) {
      ::kill(m_pid, SIGKILL);
      Wait();
    }
    if (m_read >= 0) ::close(m_read);
  }
  bool Started() const { return m_pid > 0; }
  pid_t Pid() const { return m_pid; }
  // Lets it go on: everything it writes to standard error from now on is read away.
  void Release() {
    m_drain = std::thread([fd = m_read] {
      char buf[4096];
      while (::read(fd, buf, sizeof buf) > 0) {
      }
    });
  }
  // Its wait status.
  int Wait() {
    int status = 0;
    if (m_pid > 0)
      while (::waitpid(m_pid, &status, 0) < 0) {
      }
    m_pid = -1;
    if (m_drain.joinable()) m_drain.join();
    return status;
  }

 private:
  pid_t m_pid = -1;
  int m_read = -1;
  std::thread m_drain;
};

// The hidden part files in folder.
std::vector<std::string> Parts(const std::string& folder) {
  std::vector<std::string> parts;
  for (const auto& e : fs::directory_iterator(folder))
    if (e.path().filename().string().find(".part-") != std::string::npos)
      parts.push_back(e.path().filename());
  return parts;
}

// Waits (bounded) until the clip has claimed its three part files.
bool PartsAppear(const std::string& folder) {
  for (int i = 0; i < 3000; ++i) {
    if (Parts(folder).size() == 3) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

// A clip of the first trip long enough to report its progress.
std::vector<std::string> LongClip(const std::string& out, const std::string& after = "50") {
  return {"clip",  "--at", Media("FILE0002.MP4") + "@5", "--before", "20", "--after", after,
          "--out", out};
}

TEST(CliClipStopped, ASignalCancelsTheClipAndLeavesNothing) {
  for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
    SCOPED_TRACE(strsignal(signal));
    TempDir out;
    HeldClip clip(LongClip(out.path()));
    ASSERT_TRUE(clip.Started());
    ASSERT_TRUE(PartsAppear(out.path()));
    ::kill(clip.Pid(), signal);
    clip.Release();
    const int status = clip.Wait();
    // Ended by the signal, as a program that does not catch it would be.
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << status;
    EXPECT_TRUE(FolderEntries(out.path()).empty());
  }
}

// A clip killed outright leaves its parts; the next clip of that name removes them.
TEST(CliClipStopped, TheNextClipOfTheNameRemovesWhatAKilledOneLeft) {
  TempDir out;
  {
    HeldClip clip(LongClip(out.path()));
    ASSERT_TRUE(clip.Started());
    ASSERT_TRUE(PartsAppear(out.path()));
    ::kill(clip.Pid(), SIGKILL);
    clip.Wait();
  }
  ASSERT_EQ(Parts(out.path()).size(), 3u);
  const ProcessResult r = RunProcess([&] {
    auto args = LongClip(out.path());
    args.insert(args.begin(), CliPath());
    return args;
  }());
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(Parts(out.path()).empty());
  EXPECT_EQ(FolderEntries(out.path()).size(), 3u);
}

// Two writers of one name never mix their files: the second takes the next name and says so;
// each MP4 lies beside its own track and samples.
TEST(CliClipRaced, ASecondWriterOfTheNameTakesTheNextName) {
  TempDir out;
  HeldClip first(LongClip(out.path(), "50"));
  ASSERT_TRUE(first.Started());
  ASSERT_TRUE(PartsAppear(out.path()));
  auto args = LongClip(out.path(), "2");
  args.insert(args.begin(), CliPath());
  const ProcessResult second = RunProcess(args);
  ASSERT_EQ(second.status, 0) << second.err;
  EXPECT_NE(second.err.find("another clip of the same name is being written"), std::string::npos)
      << second.err;
  first.Release();
  const int status = first.Wait();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;

  const auto written = SplitLines(second.out);
  ASSERT_EQ(written.size(), 3u);
  const std::string mp4 = fs::path(written[0]).filename();
  EXPECT_NE(mp4.find("_CLIP_2.MP4"), std::string::npos) << mp4;
  const auto files = FolderEntries(out.path());
  EXPECT_EQ(files.size(), 6u);
  // The first clip holds the whole first trip (40 s), the second 17 s of it: each track and
  // table covers its own clip (the demo card has one fix and ten samples a second).
  for (const std::string& name : {mp4, mp4.substr(0, mp4.size() - 6) + ".MP4"}) {
    const std::string base = out / name.substr(0, name.size() - 4);
    const ProcessResult probe =
        RunProcess({"/usr/bin/ffprobe", "-v", "error", "-show_entries", "format=duration", "-of",
                    "default=noprint_wrappers=1:nokey=1", base + ".MP4"});
    const double seconds = std::stod(probe.out);
    const std::string gpx = ReadFileText(base + ".GPX");
    size_t points = 0;
    for (size_t at = gpx.find("<trkpt"); at != std::string::npos; at = gpx.find("<trkpt", at + 1))
      ++points;
    const size_t rows = SplitLines(ReadFileText(base + ".CSV")).size() - 1;
    EXPECT_NEAR(double(points), seconds, 3) << name;  // a fix or two of the card has none
    EXPECT_NEAR(double(rows), seconds * 10, 15) << name;
  }
}

}  // namespace

namespace {

// A clip of a moment the front and the rear camera filmed: one MP4 per channel of the same
// length as ffprobe measures it, one track and table; --channel chooses.
TEST(CliClipChannels, EveryChannelByDefaultOrTheOneAsked) {
  TempDir card, out;
  const ProcessResult made =
      RunProcess({TARVIK_BINARY_DIR "/tools/mkcard/mkcard", "--two-channel", card.path()});
  ASSERT_EQ(made.status, 0) << made.err;
  const std::string at = card / "DCIM/Movie/2026_0612_083000_0001F.MP4@8";
  const std::string base = "2026_0612_083000_0001F_2026_06_12_08-30-05_CLIP";
  struct Row {
    std::vector<std::string> channel;  // the option, if any
    std::vector<std::string> written;  // what standard output lists
  };
  const Row rows[] = {
      {{}, {base + "_F.MP4", base + "_R.MP4", base + ".GPX", base + ".CSV"}},
      {{"--channel", "all"}, {base + "_F.MP4", base + "_R.MP4", base + ".GPX", base + ".CSV"}},
      {{"--channel", "rear"}, {base + "_R.MP4", base + ".GPX", base + ".CSV"}},
      {{"--channel", "front"}, {base + "_F.MP4", base + ".GPX", base + ".CSV"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.channel.empty() ? "default" : row.channel.back());
    for (const auto& e : fs::directory_iterator(out.path())) fs::remove(e.path());
    std::vector<std::string> args{CliPath(), "clip", "--at", at, "--before", "3", "--after", "4"};
    args.insert(args.end(), row.channel.begin(), row.channel.end());
    args.insert(args.end(), {"--out", out.path(), card.path()});
    const ProcessResult r = RunProcess(args);
    ASSERT_EQ(r.status, 0) << r.err;
    std::vector<std::string> written;
    for (const std::string& line : SplitLines(r.out)) written.push_back(fs::path(line).filename());
    EXPECT_EQ(written, row.written);
    EXPECT_EQ(FolderEntries(out.path()).size(), row.written.size());
    for (const std::string& name : row.written) {
      if (name.find(".MP4") == std::string::npos) continue;
      const ProcessResult probe =
          RunProcess({"/usr/bin/ffprobe", "-v", "error", "-show_entries", "format=duration", "-of",
                      "default=noprint_wrappers=1:nokey=1", out / name});
      ASSERT_EQ(probe.status, 0) << probe.err;
      EXPECT_NEAR(std::stod(probe.out), 7.0, 0.05) << name;
    }
  }
  // A channel the moment does not have, and a word that is no channel.
  ProcessResult r = RunProcess(
      {CliPath(), "clip", "--at", at, "--channel", "interior", "--out", out.path(), card.path()});
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("has no interior channel"), std::string::npos) << r.err;
  r = RunProcess(
      {CliPath(), "clip", "--at", at, "--channel", "side", "--out", out.path(), card.path()});
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("--channel takes front, rear, interior or all"), std::string::npos) << r.err;
}

}  // namespace
