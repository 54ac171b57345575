// PLACEHOLDERS until the small-codec branch is merged: weak definitions that
// let the registry link. That branch supplies the real functions (strong
// symbols win) and this file is deleted at the merge.
#include "imageio/codecs/codecs.h"

#define ZZ_PENDING_READ(name)                                                        \
  __attribute__((weak)) bool name(const uint8_t*, size_t, TIEBitmap&, TIOParams&) { \
    return false;                                                                    \
  }
#define ZZ_PENDING_WRITE(name)                                                               \
  __attribute__((weak)) bool name(const TIEBitmap&, TIOParams&, std::vector<uint8_t>&) { \
    return false;                                                                            \
  }
#define ZZ_PENDING_TRY(name) \
  __attribute__((weak)) bool name(const uint8_t*, size_t) { return false; }

namespace zz {

ZZ_PENDING_READ(ReadBMP) ZZ_PENDING_WRITE(WriteBMP) ZZ_PENDING_TRY(TryBMP)
ZZ_PENDING_READ(ReadPCX) ZZ_PENDING_WRITE(WritePCX) ZZ_PENDING_TRY(TryPCX)
ZZ_PENDING_READ(ReadDCX) ZZ_PENDING_WRITE(WriteDCX) ZZ_PENDING_TRY(TryDCX)
ZZ_PENDING_READ(ReadTGA) ZZ_PENDING_WRITE(WriteTGA) ZZ_PENDING_TRY(TryTGA)
ZZ_PENDING_READ(ReadPNM) ZZ_PENDING_WRITE(WritePNM) ZZ_PENDING_TRY(TryPNM)
ZZ_PENDING_READ(ReadWBMP) ZZ_PENDING_WRITE(WriteWBMP) ZZ_PENDING_TRY(TryWBMP)
ZZ_PENDING_READ(ReadICO) ZZ_PENDING_WRITE(WriteICO) ZZ_PENDING_TRY(TryICO)
ZZ_PENDING_READ(ReadCUR) ZZ_PENDING_TRY(TryCUR)
ZZ_PENDING_READ(ReadPSD) ZZ_PENDING_WRITE(WritePSD) ZZ_PENDING_TRY(TryPSD)
ZZ_PENDING_READ(ReadDICOM) ZZ_PENDING_WRITE(WriteDICOM) ZZ_PENDING_TRY(TryDICOM)
ZZ_PENDING_READ(ReadRawBitmap) ZZ_PENDING_WRITE(WriteRawBitmap)

}  // namespace zz
