#include "snapshotjpeg.h"

#include <jpeglib.h>
#include <png.h>

#include <algorithm>
#include <cctype>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace tarvik {
namespace {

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
  cinfo.err = jpeg_std_error(&err.mgr);
  err.mgr.error_exit = OnJpegError;
  err.mgr.output_message = IgnoreJpegMessage;
  if (setjmp(err.jump)) {
    jpeg_destroy_compress(&cinfo);
    return false;
  }
  jpeg_create_compress(&cinfo);
  jpeg_mem_dest(&cinfo, ppOut, pulOutSize);
  cinfo.image_width = uWidth;
  cinfo.image_height = uHeight;
  cinfo.input_components = 3;
  cinfo.in_color_space = JCS_RGB;
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, iQuality, TRUE);
  jpeg_start_compress(&cinfo, TRUE);
  while (cinfo.next_scanline < cinfo.image_height) {
    JSAMPROW row = const_cast<unsigned char*>(pRgb) + size_t{cinfo.next_scanline} * uWidth * 3;
    jpeg_write_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  return true;
}

}  // namespace

bool IsJpegPath(const std::string& strPath) {
  auto dot = strPath.find_last_of("./");
  if (dot == std::string::npos || strPath[dot] != '.') return false;
  std::string ext = strPath.substr(dot + 1);
  std::transform(ext.begin(), ext.end(), ext.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return ext == "jpg" || ext == "jpeg";
}

bool ConvertPngToJpeg(const std::string& strPng, const std::string& strJpeg, int iQuality) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, strPng.c_str())) return false;
  image.format = PNG_FORMAT_RGB;  // drops alpha, expands grey and palettes
  if (image.width == 0 || image.height == 0) {
    png_image_free(&image);
    return false;
  }
  std::vector<unsigned char> rgb(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) {
    png_image_free(&image);
    return false;
  }

  unsigned char* pOut = nullptr;
  unsigned long ulOutSize = 0;
  bool ok = EncodeRgb(rgb.data(), image.width, image.height, iQuality, &pOut, &ulOutSize);
  if (ok) {
    std::FILE* f = std::fopen(strJpeg.c_str(), "wb");
    ok = f != nullptr;
    if (f) {
      ok = std::fwrite(pOut, 1, ulOutSize, f) == ulOutSize;
      ok = (std::fclose(f) == 0) && ok;
      if (!ok) std::remove(strJpeg.c_str());
    }
  }
  std::free(pOut);
  return ok;
}

}  // namespace tarvik
