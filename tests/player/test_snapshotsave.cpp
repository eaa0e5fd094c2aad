// SPDX-License-Identifier: GPL-3.0-or-later
// Saving a snapshot never costs the file it replaces: a full disk, a write-protected folder or a
// picture the engine left unfinished end in a failure with a reason, the old file as it was and
// no temporary file beside it.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <csignal>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>

#include "player/snapshotjpeg.h"
#include "runprocess.h"
#include "smallfilesystem.h"
#include "tempdir.h"

using namespace tarvik;
using namespace tarvik::test;
namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<unsigned char>;

// Builds PNG files byte by byte, without an image library, and feeds them to SaveSnapshot and
// IsCompletePicture to check what these report and what the folder holds afterwards. Crc32, Be32
// and Chunk are the layers under Png, whose output Write puts on disk in place of the engine's
// picture. Failures are forced on a small separate file system where one is available, otherwise
// by a file size limit in a child process or by folder permissions. ReadText and Listing then show
// whether the old file survived and whether anything extra was left.
uint32_t Crc32(const unsigned char* p, size_t n, uint32_t crc = 0) {
  crc = ~crc;
  while (n--) {
    crc ^= *p++;
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

void Be32(Bytes& out, uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8)
    out.push_back(static_cast<unsigned char>(v >> shift));
}

// The length field counts the data alone, while the checksum covers the four type bytes and the
// data. That is why both are joined in body first; an empty chunk such as IEND still gets a
// checksum over its type.
void Chunk(Bytes& out, const char* type, const Bytes& data) {
  Be32(out, static_cast<uint32_t>(data.size()));
  Bytes body(type, type + 4);
  body.insert(body.end(), data.begin(), data.end());
  out.insert(out.end(), body.begin(), body.end());
  Be32(out, Crc32(body.data(), body.size()));
}

// An RGB PNG of width x height grey pixels, its image data in stored deflate blocks.
Bytes Png(unsigned width, unsigned height) {
  Bytes raw;
  for (unsigned y = 0; y < height; ++y) {
    raw.push_back(0);  // no filter
    raw.insert(raw.end(), size_t{width} * 3, 0x80);
  }
  Bytes z = {0x78, 0x01};
  // A stored block holds at most 65535 bytes, so larger images need several: 400 x 300 gives 300 *
  // 1201 = 360300 raw bytes, which is five full blocks and one of 32625.
  for (size_t at = 0; at < raw.size(); at += 65535) {
    const size_t n = std::min<size_t>(65535, raw.size() - at);
    // Block header: the last-block flag, then the length and its complement, low byte first. For
    // 64 x 48 there is one block with n = 9264 (0x2430), giving 01 30 24 CF DB.
    z.insert(z.end(), {static_cast<unsigned char>(at + n == raw.size()),
                       static_cast<unsigned char>(n), static_cast<unsigned char>(n >> 8),
                       static_cast<unsigned char>(~n), static_cast<unsigned char>(~n >> 8)});
    z.insert(z.end(), raw.begin() + static_cast<long>(at), raw.begin() + static_cast<long>(at + n));
  }
  // Adler-32 over the uncompressed bytes, which ends the zlib stream. Reducing at every step keeps
  // both sums below 65521, so b fits the upper 16 bits.
  uint32_t a = 1, b = 0;
  for (unsigned char c : raw) {
    a = (a + c) % 65521;
    b = (b + a) % 65521;
  }
  Be32(z, (b << 16) | a);
  Bytes png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  Bytes header;
  Be32(header, width);
  Be32(header, height);
  header.insert(header.end(), {8, 2, 0, 0, 0});
  Chunk(png, "IHDR", header);
  Chunk(png, "IDAT", z);
  Chunk(png, "IEND", {});
  return png;
}

// The stream is a temporary, so the file is flushed and closed before the function returns and the
// next step can read it.
void Write(const std::string& path, const Bytes& data) {
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
}

// A file that cannot be opened reads as an empty string.
std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Names starting with a dot are included, so a hidden leftover shows up too.
std::set<std::string> Listing(const std::string& folder) {
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(folder)) names.insert(e.path().filename().string());
  return names;
}

// Runs save in a child process whose files may not grow beyond limit bytes (EFBIG, as a full
// disk would answer); the child's exit status is the result.
bool SaveUnderFileSizeLimit(rlim_t limit, const std::function<bool()>& save) {
  // The limit cannot be raised again without privilege, so it is set in a child and the test
  // process keeps its own. SIGXFSZ is ignored because its default action would kill the child
  // before the write could return an error. _exit skips the exit handlers and stream buffers
  // inherited from the test program.
  const pid_t pid = ::fork();
  if (pid == 0) {
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit r{limit, limit};
    ::setrlimit(RLIMIT_FSIZE, &r);
    ::_exit(save() ? 0 : 1);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  // A child ended by a signal counts as not saved.
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

class SnapshotSaveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_engine = (m_dir / "engine.png").string();
    Write(m_engine, Png(64, 48));
  }
  tarvik::test::TempDir m_tmp;
  // Declared after m_tmp because its initializer reads that member's path.
  const fs::path m_dir{m_tmp.path()};
  std::string m_engine;
};

}  // namespace

TEST_F(SnapshotSaveTest, ACompletePictureReplacesTheOldFile) {
  for (const char* name : {"old.png", "old.jpg"}) {
    SCOPED_TRACE(name);
    const std::string target = (m_dir / name).string();
    Write(target, {'o', 'l', 'd'});
    std::string error;
    ASSERT_TRUE(SaveSnapshot(m_engine, target, error)) << error;
    EXPECT_TRUE(IsCompletePicture(target, IsJpegPath(target)));
    EXPECT_NE(ReadText(target), "old");
  }
  // The exact set matters: the source picture must still be there, and one temporary file beside
  // the targets would break the match.
  EXPECT_EQ(Listing(m_dir.string()), (std::set<std::string>{"engine.png", "old.jpg", "old.png"}));
}

// Each case: the folder's state, the target's name and whether an old file is there.
TEST_F(SnapshotSaveTest, AFailedSaveKeepsTheOldFileAndLeavesNothingBehind) {
  enum class Where { FullDisk, WriteProtected, CutEnginePicture };
  struct Case {
    Where where;
    const char* name;
    bool old;
  };
  const Case cases[] = {
      {Where::FullDisk, "old.jpg", true},         {Where::FullDisk, "old.png", true},
      {Where::FullDisk, "new.png", false},        {Where::FullDisk, "new.jpg", false},
      {Where::WriteProtected, "old.jpg", true},   {Where::WriteProtected, "new.png", false},
      {Where::CutEnginePicture, "old.png", true}, {Where::CutEnginePicture, "new.jpg", false},
  };
  // Big enough for the picture to be partly written before the disk is full.
  const Bytes bigPng = Png(400, 300);
  {
    Write((m_dir / "big.png").string(), bigPng);
    std::string error;
    // Proves that this picture can be saved when nothing is in the way, so a later failure comes
    // from the condition the case sets up.
    ASSERT_TRUE(SaveSnapshot((m_dir / "big.png").string(), (m_dir / "check.jpg").string(), error));
    fs::remove(m_dir / "check.jpg");
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " case " + std::to_string(static_cast<int>(c.where)));
    SmallFileSystem small(512);
    fs::path folder = m_dir / "target";
    // Without the small file system the cases share this folder, so what an earlier one left is
    // cleared first.
    fs::remove_all(folder);
    if (small.Available()) folder = small.path();
    fs::create_directories(folder);
    const std::string target = (folder / c.name).string();
    // The old file must be in place before the disk is filled or made read-only, since it could
    // not be written afterwards.
    if (c.old) Write(target, {'o', 'l', 'd'});
    std::string engine = m_engine;
    if (c.where != Where::CutEnginePicture) {
      engine = (m_dir / "big.png").string();
      Write(engine, bigPng);
    } else {
      Bytes cut = bigPng;
      // Cuts the 12-byte IEND chunk and the last 8 bytes of IDAT, which are its Adler-32 and its
      // CRC.
      cut.resize(cut.size() - 20);
      engine = (m_dir / "cut.png").string();
      Write(engine, cut);
    }
    std::string error;
    bool saved = false;
    if (c.where == Where::FullDisk && small.Available()) {
      small.Fill();
      // The filler may leave a few bytes; the picture is larger than anything left.
      saved = SaveSnapshot(engine, target, error);
    } else if (c.where == Where::FullDisk) {
      saved = SaveUnderFileSizeLimit(4096, [&] { return SaveSnapshot(engine, target, error); });
      // The child filled its own copy of error, which the parent never sees, so the parent sets a
      // text here for the shared check below.
      error = saved ? "" : "file size limit";
    } else if (c.where == Where::WriteProtected) {
      if (small.Available()) {
        ASSERT_TRUE(small.MakeReadOnly());
      } else {
        // Root ignores permission bits, so the folder would stay writable. The skip returns from
        // the whole test, not just from this case.
        if (::geteuid() == 0) GTEST_SKIP() << "no mount and permissions do not bind root";
        ::chmod(folder.c_str(), 0555);
      }
      // The permissions are restored right after the save so that the folder can be emptied for
      // the next case.
      saved = SaveSnapshot(engine, target, error);
      ::chmod(folder.c_str(), 0755);
    } else {
      saved = SaveSnapshot(engine, target, error);
    }
    EXPECT_FALSE(saved);
    EXPECT_FALSE(error.empty());
    if (c.old) {
      EXPECT_EQ(ReadText(target), "old");
    } else {
      EXPECT_FALSE(fs::exists(target));
    }
    std::set<std::string> expected;
    if (c.old) expected.insert(c.name);
    // Only Fill leaves this file, so it is expected just where the small file system was really
    // filled.
    if (small.Available() && c.where == Where::FullDisk) expected.insert(".filler");
    EXPECT_EQ(Listing(folder.string()), expected);
  }
}

TEST(SnapshotPicture, CompletenessIsReadFromTheFileEnd) {
  const tarvik::test::TempDir tmp;
  const fs::path dir = tmp.path();
  const Bytes png = Png(4, 4);
  struct Case {
    const char* name;
    Bytes data;
    bool jpeg;
    bool complete;
  };
  // The cut PNG lacks one byte, the last of IEND's checksum. The whole JPEG is nothing but a start
  // and an end marker, which shows that no image data is asked for, and a whole PNG still fails
  // when checked as a JPEG.
  const Case cases[] = {
      {"whole.png", png, false, true},
      {"cut.png", Bytes(png.begin(), png.end() - 1), false, false},
      {"empty.png", {}, false, false},
      {"whole.jpg", {0xFF, 0xD8, 0xFF, 0xD9}, true, true},
      {"cut.jpg", {0xFF, 0xD8, 0x00, 0x11}, true, false},
      {"png-as-jpg.jpg", png, true, false},
  };
  for (const Case& c : cases) {
    Write((dir / c.name).string(), c.data);
    EXPECT_EQ(IsCompletePicture((dir / c.name).string(), c.jpeg), c.complete) << c.name;
  }
  EXPECT_FALSE(IsCompletePicture((dir / "missing.png").string(), false));
}
