// Every codec adapter's entry points, one Read/Write/Try triple per format
// (see codec.h for the contract). The registry in imageio/file_types.cpp wires
// them to file type numbers.
#pragma once

#include "imageio/codecs/codec.h"

namespace zz {

// Library codecs.
bool ReadTIFF(const uint8_t* data, size_t size, TIEBitmap& out, TIOParams& params);
bool WriteTIFF(const TIEBitmap& bmp, TIOParams& params, std::vector<uint8_t>& out);
bool TryTIFF(const uint8_t* data, size_t size);  // ordinary TIFF, not a camera-raw file
// A TIFF-structured camera-raw file: "II"/"MM" followed by "RO", "OR" or "RS",
// a Canon "CR" marker, or a DNGVersion tag in the first directory.
bool TIFFIsCameraRaw(const uint8_t* data, size_t size);
bool TIFFHasRawSignature(const uint8_t* data, size_t size);  // the "RO"/"OR"/"RS" form only

bool ReadGIF(const uint8_t* data, size_t size, TIEBitmap& out, TIOParams& params);
bool WriteGIF(const TIEBitmap& bmp, TIOParams& params, std::vector<uint8_t>& out);
bool TryGIF(const uint8_t* data, size_t size);

bool ReadJPEG(const uint8_t* data, size_t size, TIEBitmap& out, TIOParams& params);
bool WriteJPEG(const TIEBitmap& bmp, TIOParams& params, std::vector<uint8_t>& out);
bool TryJPEG(const uint8_t* data, size_t size);

bool ReadPNG(const uint8_t* data, size_t size, TIEBitmap& out, TIOParams& params);
bool WritePNG(const TIEBitmap& bmp, TIOParams& params, std::vector<uint8_t>& out);
// As WritePNG, but an alpha plane is written even where it is opaque
// everywhere (WritePNG then writes colour alone), for formats whose readers
// expect one layout.
bool WritePNGKeepAlpha(const TIEBitmap& bmp, TIOParams& params, std::vector<uint8_t>& out);
bool TryPNG(const uint8_t* data, size_t size);

bool ReadWebP(const uint8_t* data, size_t size, TIEBitmap& out, TIOParams& params);
bool WriteWebP(const TIEBitmap& bmp, TIOParams& params, std::vector<uint8_t>& out);
bool TryWebP(const uint8_t* data, size_t size);

// JPEG 2000: ".jp2" boxes (13) and bare code streams (14).
bool ReadJP2(const uint8_t* data, size_t size, TIEBitmap& out, TIOParams& params);
bool WriteJP2(const TIEBitmap& bmp, TIOParams& params, std::vector<uint8_t>& out);
bool TryJP2(const uint8_t* data, size_t size);
bool ReadJ2K(const uint8_t* data, size_t size, TIEBitmap& out, TIOParams& params);
bool WriteJ2K(const TIEBitmap& bmp, TIOParams& params, std::vector<uint8_t>& out);
bool TryJ2K(const uint8_t* data, size_t size);

bool ReadCameraRaw(const uint8_t* data, size_t size, TIEBitmap& out, TIOParams& params);
bool TryCameraRaw(const uint8_t* data, size_t size);

// HEIF/AVIF through libheif; HEIFCanWrite tells whether the installed
// library has an encoder (HEVC, or AV1 for AVIF).
bool ReadHEIF(const uint8_t* data, size_t size, TIEBitmap& out, TIOParams& params);
bool WriteHEIF(const TIEBitmap& bmp, TIOParams& params, std::vector<uint8_t>& out);  // AVIF for ".avif"
bool TryHEIF(const uint8_t* data, size_t size);
bool HEIFCanWrite(bool avif);

// JPEG XR / HD Photo through jxrlib.
bool ReadHDP(const uint8_t* data, size_t size, TIEBitmap& out, TIOParams& params);
bool WriteHDP(const TIEBitmap& bmp, TIOParams& params, std::vector<uint8_t>& out);
bool TryHDP(const uint8_t* data, size_t size);

// Vector formats: written through Cairo; SVG read through librsvg and PDF
// through poppler; metafiles cannot be read here (their readers say so).
bool WritePS(const TIEBitmap& bmp, TIOParams& params, std::vector<uint8_t>& out);
bool ReadPDF(const uint8_t* data, size_t size, TIEBitmap& out, TIOParams& params);
bool WritePDF(const TIEBitmap& bmp, TIOParams& params, std::vector<uint8_t>& out);
bool TryPDF(const uint8_t* data, size_t size);
bool ReadSVG(const uint8_t* data, size_t size, TIEBitmap& out, TIOParams& params);
bool WriteSVG(const TIEBitmap& bmp, TIOParams& params, std::vector<uint8_t>& out);
bool TrySVG(const uint8_t* data, size_t size);  // "<svg" within the first 500 bytes
bool ReadWMF(const uint8_t* data, size_t size, TIEBitmap& out, TIOParams& params);
bool TryWMF(const uint8_t* data, size_t size);
bool ReadEMF(const uint8_t* data, size_t size, TIEBitmap& out, TIOParams& params);
bool TryEMF(const uint8_t* data, size_t size);

// Small codecs written in this project, one file each.
bool ReadBMP(const uint8_t* data, size_t size, TIEBitmap& out, TIOParams& params);
bool WriteBMP(const TIEBitmap& bmp, TIOParams& params, std::vector<uint8_t>& out);
bool TryBMP(const uint8_t* data, size_t size);

bool ReadPCX(const uint8_t* data, size_t size, TIEBitmap& out, TIOParams& params);
bool WritePCX(const TIEBitmap& bmp, TIOParams& params, std::vector<uint8_t>& out);
bool TryPCX(const uint8_t* data, size_t size);

bool ReadDCX(const uint8_t* data, size_t size, TIEBitmap& out, TIOParams& params);
bool WriteDCX(const TIEBitmap& bmp, TIOParams& params, std::vector<uint8_t>& out);
bool TryDCX(const uint8_t* data, size_t size);

bool ReadTGA(const uint8_t* data, size_t size, TIEBitmap& out, TIOParams& params);
bool WriteTGA(const TIEBitmap& bmp, TIOParams& params, std::vector<uint8_t>& out);
bool TryTGA(const uint8_t* data, size_t size);

bool ReadPNM(const uint8_t* data, size_t size, TIEBitmap& out, TIOParams& params);
bool WritePNM(const TIEBitmap& bmp, TIOParams& params, std::vector<uint8_t>& out);
bool TryPNM(const uint8_t* data, size_t size);

bool ReadWBMP(const uint8_t* data, size_t size, TIEBitmap& out, TIOParams& params);
bool WriteWBMP(const TIEBitmap& bmp, TIOParams& params, std::vector<uint8_t>& out);
bool TryWBMP(const uint8_t* data, size_t size);

bool ReadICO(const uint8_t* data, size_t size, TIEBitmap& out, TIOParams& params);
bool WriteICO(const TIEBitmap& bmp, TIOParams& params, std::vector<uint8_t>& out);
bool TryICO(const uint8_t* data, size_t size);

bool ReadCUR(const uint8_t* data, size_t size, TIEBitmap& out, TIOParams& params);
bool TryCUR(const uint8_t* data, size_t size);

bool ReadPSD(const uint8_t* data, size_t size, TIEBitmap& out, TIOParams& params);
bool WritePSD(const TIEBitmap& bmp, TIOParams& params, std::vector<uint8_t>& out);
bool TryPSD(const uint8_t* data, size_t size);

bool ReadDDS(const uint8_t* data, size_t size, TIEBitmap& out, TIOParams& params);
bool WriteDDS(const TIEBitmap& bmp, TIOParams& params, std::vector<uint8_t>& out);
bool TryDDS(const uint8_t* data, size_t size);

bool ReadDICOM(const uint8_t* data, size_t size, TIEBitmap& out, TIOParams& params);
bool WriteDICOM(const TIEBitmap& bmp, TIOParams& params, std::vector<uint8_t>& out);
bool TryDICOM(const uint8_t* data, size_t size);

// Type 21: headerless rows described by params.RAW_*.
bool ReadRawBitmap(const uint8_t* data, size_t size, TIEBitmap& out, TIOParams& params);
bool WriteRawBitmap(const TIEBitmap& bmp, TIOParams& params, std::vector<uint8_t>& out);

}  // namespace zz
