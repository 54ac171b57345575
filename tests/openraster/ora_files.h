// Hand-made OpenRaster archives for the tests: ZIPs built entry by entry
// with libzip, entries read back, pictures as PNG.
#pragma once

#include <zip.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "document/raster_image.h"
#include "imageio/codecs/codecs.h"

namespace zz::oratest {

// Builds small ZIP archives in memory and takes them apart again, so that tests need no sample
// files on disk. OraOf puts the two fixed leading entries before the pictures and hands the whole
// list to MakeZip. Png makes picture bytes that fit an Entry's data, and what ZipEntry returns can
// go straight to DecodePng. The strings hold raw bytes, zeros included, and no state is kept
// between calls.
struct Entry {
  std::string name;
  std::string data;
  bool store = false;
};

// A ZIP built with libzip, entries in the order given.
inline std::vector<uint8_t> MakeZip(const std::vector<Entry>& entries) {
  zip_error_t err;
  zip_error_init(&err);
  zip_source_t* buf = zip_source_buffer_create(nullptr, 0, 0, &err);
  // zip_close gives up the archive's reference to the source. This extra one keeps the finished
  // bytes readable until zip_source_free below.
  zip_source_keep(buf);
  zip_t* za = zip_open_from_source(buf, ZIP_TRUNCATE, &err);
  EXPECT_NE(za, nullptr);
  for (const Entry& e : entries) {
    // The final 0 leaves the bytes with the caller. libzip reads them in zip_close, so entries
    // must live until then.
    zip_source_t* s = zip_source_buffer(za, e.data.data(), e.data.size(), 0);
    zip_int64_t idx = zip_file_add(za, e.name.c_str(), s, 0);
    EXPECT_GE(idx, 0) << e.name;
    zip_set_file_compression(za, zip_uint64_t(idx), e.store ? ZIP_CM_STORE : ZIP_CM_DEFLATE, 0);
  }
  EXPECT_EQ(zip_close(za), 0);
  std::vector<uint8_t> out;
  zip_source_open(buf);
  zip_source_seek(buf, 0, SEEK_END);
  out.resize(size_t(zip_source_tell(buf)));
  zip_source_seek(buf, 0, SEEK_SET);
  zip_source_read(buf, out.data(), out.size());
  zip_source_close(buf);
  zip_source_free(buf);
  zip_error_fini(&err);
  return out;
}

// The named entry of an archive; empty when absent.
inline std::string ZipEntry(const std::vector<uint8_t>& zipBytes, const char* name) {
  zip_error_t err;
  zip_error_init(&err);
  zip_source_t* src = zip_source_buffer_create(zipBytes.data(), zipBytes.size(), 0, &err);
  zip_t* za = zip_open_from_source(src, ZIP_RDONLY, &err);
  zip_error_fini(&err);
  if (!za) {
    // A failed open leaves the source with the caller; after a successful one zip_discard releases
    // it.
    zip_source_free(src);
    return {};
  }
  std::string out;
  zip_stat_t st;
  if (zip_stat(za, name, 0, &st) == 0) {
    zip_file_t* f = zip_fopen(za, name, 0);
    out.resize(size_t(st.size));
    // A short read gives the same empty string as an absent entry.
    if (zip_fread(f, out.data(), out.size()) != zip_int64_t(out.size())) out.clear();
    zip_fclose(f);
  }
  zip_discard(za);
  return out;
}

inline std::vector<std::string> ZipNames(const std::vector<uint8_t>& zipBytes) {
  zip_error_t err;
  zip_error_init(&err);
  zip_source_t* src = zip_source_buffer_create(zipBytes.data(), zipBytes.size(), 0, &err);
  zip_t* za = zip_open_from_source(src, ZIP_RDONLY, &err);
  zip_error_fini(&err);
  std::vector<std::string> names;
  if (!za) {
    zip_source_free(src);
    return names;
  }
  for (zip_int64_t i = 0; i < zip_get_num_entries(za, 0); ++i) names.push_back(zip_get_name(za, zip_uint64_t(i), 0));
  zip_discard(za);
  return names;
}

inline std::string Png(const TIEBitmap& b) {
  TIOParams p;
  std::vector<uint8_t> out;
  EXPECT_TRUE(WritePNG(b, p, out));
  return std::string(out.begin(), out.end());
}

inline bool DecodePng(const std::string& png, TIEBitmap& b) {
  TIOParams p;
  return ReadPNG(reinterpret_cast<const uint8_t*>(png.data()), png.size(), b, p);
}

inline std::vector<uint8_t> OraOf(const std::string& stackXml, std::vector<Entry> pictures) {
  // OpenRaster wants mimetype first and uncompressed, so the order and the true both matter.
  std::vector<Entry> e{{"mimetype", "image/openraster", true}, {"stack.xml", stackXml}};
  for (auto& p : pictures) e.push_back(std::move(p));
  return MakeZip(e);
}

}  // namespace zz::oratest
