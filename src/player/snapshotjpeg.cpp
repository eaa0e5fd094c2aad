// SPDX-License-Identifier: GPL-3.0-or-later
#include "player/snapshotjpeg.h"

#include <fcntl.h>
#include <jpeglib.h>
#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/library/fileoperations.h"
#include "core/settings/appsetting.h"
#include "stringids.h"

namespace tarvik {
namespace {

// mgr must stay the first member: libjpeg hands back a pointer to it, and OnJpegError casts that
// pointer to the whole struct.
struct JpegError {
  jpeg_error_mgr mgr;
  std::jmp_buf jump;
};

// libjpeg's default error handler exits the process; ours unwinds to the caller instead.
[[noreturn]] void OnJpegError(j_common_ptr cinfo) {
  std::longjmp(reinterpret_cast<JpegError*>(cinfo->err)->jump, 1);
}

void IgnoreJpegMessage(j_common_ptr) {}

// Kept free of C++ objects with destructors: a longjmp out of libjpeg must not skip any.
bool EncodeRgb(const unsigned char* pRgb, unsigned uWidth, unsigned uHeight, int iQuality,
               unsigned char** ppOut, unsigned long* pulOutSize) {
  jpeg_compress_struct cinfo;
  JpegError err;
  // jpeg_std_error fills in every handler, so the two replacements must come after it, and all of
  // it before the first call that can fail.
  cinfo.err = jpeg_std_error(&err.mgr);
  err.mgr.error_exit = OnJpegError;
  err.mgr.output_message = IgnoreJpegMessage;
  // Returns 0 when set up and 1 when OnJpegError jumps back here.
  if (setjmp(err.jump)) {
    jpeg_destroy_compress(&cinfo);
    return false;
  }
  jpeg_create_compress(&cinfo);
  // Given a null buffer, libjpeg allocates one with malloc and enlarges it as needed.
  jpeg_mem_dest(&cinfo, ppOut, pulOutSize);
  cinfo.image_width = uWidth;
  cinfo.image_height = uHeight;
  cinfo.input_components = 3;
  cinfo.in_color_space = JCS_RGB;
  jpeg_set_defaults(&cinfo);
  // Must follow jpeg_set_defaults, which would put the standard quality back.
  jpeg_set_quality(&cinfo, iQuality, TRUE);
  jpeg_start_compress(&cinfo, TRUE);
  while (cinfo.next_scanline < cinfo.image_height) {
    // Rows are packed with 3 bytes a pixel: row 2 of a 640 pixel wide picture starts at 2 * 640 *
    // 3 = 3840. Starting with size_t keeps the product from overflowing 32 bits.
    JSAMPROW row = const_cast<unsigned char*>(pRgb) + size_t{cinfo.next_scanline} * uWidth * 3;
    jpeg_write_scanlines(&cinfo, &row, 1);
  }
  // Writes out the remaining data and stores the final buffer address and size through ppOut and
  // pulOutSize.
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  return true;
}

}  // namespace

bool IsJpegPath(const std::string& strPath) {
  // Searching for "/" too keeps a dot in a folder name from counting: "a.jpg/shot" stops at the
  // slash and has no extension.
  auto dot = strPath.find_last_of("./");
  if (dot == std::string::npos || strPath[dot] != '.') return false;
  std::string ext = strPath.substr(dot + 1);
  std::transform(ext.begin(), ext.end(), ext.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return ext == "jpg" || ext == "jpeg";
}

namespace {

// The last bytes of a whole file of each kind: the IEND chunk (length 0, type, CRC) and EOI.
constexpr std::array<unsigned char, 12> kPngEnd = {0,   0,   0,    0,    'I',  'E',
                                                   'N', 'D', 0xAE, 0x42, 0x60, 0x82};
constexpr std::array<unsigned char, 2> kJpegEnd = {0xFF, 0xD9};

bool EndsWith(const std::vector<unsigned char>& data, const unsigned char* tail, size_t n) {
  // The size test comes first, as the subtraction would wrap around for shorter data.
  return data.size() >= n && std::memcmp(data.data() + data.size() - n, tail, n) == 0;
}

bool ReadWholeFile(const std::string& strPath, std::vector<unsigned char>& data) {
  std::FILE* f = std::fopen(strPath.c_str(), "rb");
  if (!f) return false;
  data.clear();
  unsigned char buffer[65536];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0)
    data.insert(data.end(), buffer, buffer + n);
  // fread returns 0 both at the end and on an error; only ferror tells them apart.
  const bool ok = !std::ferror(f);
  std::fclose(f);
  return ok;
}

// The PNG in memory as RGB rows; false for a picture libpng cannot read whole.
bool DecodePng(const std::vector<unsigned char>& png, std::vector<unsigned char>& rgb,
               unsigned& uWidth, unsigned& uHeight) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, png.data(), png.size())) return false;
  image.format = PNG_FORMAT_RGB;  // drops alpha, expands grey and palettes
  if (image.width == 0 || image.height == 0) {
    png_image_free(&image);
    return false;
  }
  // The size depends on image.format, so that is set first. RGB takes 3 bytes a pixel: 640 by 480
  // needs 921600. The stride 0 passed below means rows without padding, the layout EncodeRgb
  // expects.
  rgb.resize(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) {
    png_image_free(&image);
    return false;
  }
  uWidth = image.width;
  uHeight = image.height;
  return true;
}

}  // namespace

// Reads only the last 2 bytes of a JPEG or 12 of a PNG, so it is quick but says nothing about
// damage further in. The size test keeps the read offset from going negative, and tail must hold
// the longer marker.
bool IsCompletePicture(const std::string& strPath, bool bJpeg) {
  const int fd = ::open(strPath.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st {};
  const size_t n = bJpeg ? kJpegEnd.size() : kPngEnd.size();
  unsigned char tail[12];
  bool ok = ::fstat(fd, &st) == 0 && static_cast<size_t>(st.st_size) >= n &&
            ::pread(fd, tail, n, st.st_size - static_cast<off_t>(n)) == static_cast<ssize_t>(n);
  ::close(fd);
  return ok && std::memcmp(tail, bJpeg ? kJpegEnd.data() : kPngEnd.data(), n) == 0;
}

bool SaveSnapshot(const std::string& strEnginePng, const std::string& strTarget,
                  std::string& strError, int iQuality) {
  std::vector<unsigned char> png;
  if (!ReadWholeFile(strEnginePng, png) || !EndsWith(png, kPngEnd.data(), kPngEnd.size())) {
    strError = LoadLangString(textid::kNoCompletePicture);
    return false;
  }
  const bool bJpeg = IsJpegPath(strTarget);
  std::vector<unsigned char> rgb;
  unsigned uWidth = 0, uHeight = 0;
  // Decoded in either case: a PNG the engine cut short inside is refused as well.
  if (!DecodePng(png, rgb, uWidth, uHeight)) {
    strError = LoadLangString(textid::kNoCompletePicture);
    return false;
  }
  const auto complete = [bJpeg](const std::string& path) { return IsCompletePicture(path, bJpeg); };
  if (!bJpeg) return WriteFileReplacing(strTarget, png.data(), png.size(), strError, complete);

  unsigned char* pOut = nullptr;
  unsigned long ulOutSize = 0;
  bool ok = EncodeRgb(rgb.data(), uWidth, uHeight, iQuality, &pOut, &ulOutSize);
  if (!ok) strError = LoadLangString(textid::kNoCompletePicture);
  if (ok) ok = WriteFileReplacing(strTarget, pOut, ulOutSize, strError, complete);
  std::free(pOut);
  return ok;
}

}  // namespace tarvik
