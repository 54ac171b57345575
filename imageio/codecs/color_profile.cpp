/*
 * Turns an embedded ICC profile into a Little CMS transform to sRGB and runs decoded pixel rows
 * through it. Open vets the profile bytes, builds the transform and leaves it in the object until
 * Close or the destructor deletes it; ConvertRow then applies it to one row at a time.
 * IEApplyColorProfile drives both over a whole bitmap in place, so a profile must be accepted
 * before the first row changes. The source and destination profiles live just for the length of
 * Open.
 */
#include "imageio/codecs/color_profile.h"

#include <lcms2.h>

namespace zz {

namespace {

struct ProfileCloser {
  void operator()(void* p) const { cmsCloseProfile(p); }
};
using ProfilePtr = std::unique_ptr<void, ProfileCloser>;

// Grey output keeps one channel: a grey profile with sRGB's tone curve.
ProfilePtr GreySRGB() {
  // Parametric type 4 is Y = (a*X + b)^g from X = d upwards and Y = c*X below it; the array holds
  // g, a, b, c, d in that order.
  const cmsFloat64Number params[5] = {2.4, 1.0 / 1.055, 0.055 / 1.055, 1.0 / 12.92, 0.04045};
  cmsToneCurve* curve = cmsBuildParametricToneCurve(nullptr, 4, params);
  if (!curve) return nullptr;
  // The profile keeps its own copy of the curve, so the curve is freed here whether or not the
  // profile could be made.
  ProfilePtr p(cmsCreateGrayProfile(cmsD50_xyY(), curve));
  cmsFreeToneCurve(curve);
  return p;
}

cmsColorSpaceSignature SpaceOf(TIEProfileLayout l) {
  switch (l) {
    case iplBGR8:
    case iplBGR16:
      return cmsSigRgbData;
    case iplGrey8:
    case iplGrey16:
    case iplGreyInBGR8:
      return cmsSigGrayData;
    default:
      return cmsSigCmykData;
  }
}

}  // namespace

TIEColorProfileTransform::TIEColorProfileTransform() = default;

TIEColorProfileTransform::~TIEColorProfileTransform() { Close(); }

void TIEColorProfileTransform::Close() {
  if (fTransform) cmsDeleteTransform(fTransform);
  fTransform = nullptr;
}

bool TIEColorProfileTransform::Open(const uint8_t* Profile, size_t Size, TIEProfileLayout Layout,
                                    int ExtraBytes) {
  // Closing first means that a failure further down leaves the object closed instead of still
  // holding the previous picture's transform.
  Close();
  // 128 header bytes and a tag count at the least.
  if (!Profile || Size < 132 || Size > kMaxICCProfileSize) return false;
  const bool cmyk = Layout == iplCMYK8 || Layout == iplCMYK8Inverted;
  // The pixel format word of Little CMS has three bits for the extra channel count, hence the
  // limit of 7.
  if (ExtraBytes < 0 || ExtraBytes > 7 || (ExtraBytes && !cmyk)) return false;
  ProfilePtr in(cmsOpenProfileFromMem(Profile, cmsUInt32Number(Size)));
  if (!in || cmsGetColorSpace(in.get()) != SpaceOf(Layout)) return false;
  // Links and abstract profiles do not describe a picture's colours.
  const cmsProfileClassSignature cls = cmsGetDeviceClass(in.get());
  if (cls == cmsSigLinkClass || cls == cmsSigAbstractClass || cls == cmsSigNamedColorClass)
    return false;
  const bool greyOut = Layout == iplGrey8 || Layout == iplGrey16;
  ProfilePtr out(greyOut ? GreySRGB() : ProfilePtr(cmsCreate_sRGBProfile()));
  if (!out) return false;
  cmsUInt32Number inFmt = 0, outFmt = TYPE_BGR_8;
  switch (Layout) {
    case iplBGR8: inFmt = TYPE_BGR_8; break;
    case iplBGR16: inFmt = outFmt = TYPE_BGR_16; break;
    case iplGrey8: inFmt = outFmt = TYPE_GRAY_8; break;
    case iplGrey16: inFmt = outFmt = TYPE_GRAY_16; break;
    case iplGreyInBGR8:
      // Reads the first of the three equal bytes as grey and skips the other two, so source and
      // destination pixels both stay 3 bytes wide.
      inFmt = COLORSPACE_SH(PT_GRAY) | CHANNELS_SH(1) | BYTES_SH(1) | EXTRA_SH(2);
      break;
    case iplCMYK8: inFmt = TYPE_CMYK_8 | EXTRA_SH(ExtraBytes); break;
    case iplCMYK8Inverted: inFmt = TYPE_CMYK_8_REV | EXTRA_SH(ExtraBytes); break;
  }
  fTransform = cmsCreateTransform(in.get(), inFmt, out.get(), outFmt, INTENT_PERCEPTUAL, 0);
  return fTransform != nullptr;
}

// With no open transform or no pixels this leaves Dst unwritten.
void TIEColorProfileTransform::ConvertRow(const void* Src, void* Dst, int Pixels) const {
  if (fTransform && Pixels > 0)
    cmsDoTransform(fTransform, Src, Dst, cmsUInt32Number(Pixels));
}

bool IEProfileLayoutOf(TIEPixelFormat PixelFormat, TIEProfileLayout& Layout) {
  switch (PixelFormat) {
    case ie24RGB: Layout = iplBGR8; return true;
    case ie48RGB: Layout = iplBGR16; return true;
    case ie8g: Layout = iplGrey8; return true;
    case ie16g: Layout = iplGrey16; return true;
    default: return false;
  }
}

// Works in place because the layouts IEProfileLayoutOf hands out, and iplGreyInBGR8, keep the
// pixel size.
bool IEApplyColorProfile(TIEBitmap& Bmp, const uint8_t* Profile, size_t Size) {
  TIEProfileLayout layout;
  if (Bmp.IsEmpty() || !IEProfileLayoutOf(Bmp.PixelFormat(), layout)) return false;
  TIEColorProfileTransform t;
  // A grey profile on colour rows describes grey repeated in B, G and R.
  if (!t.Open(Profile, Size, layout) &&
      !(layout == iplBGR8 && t.Open(Profile, Size, iplGreyInBGR8)))
    return false;
  for (int y = 0; y < Bmp.Height(); ++y) t.ConvertRow(Bmp.GetScanline(y), Bmp.GetScanline(y), Bmp.Width());
  return true;
}

}  // namespace zz
