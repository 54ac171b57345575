/*
 * Resets, copies and compares the text styling values, with every change of the border width going
 * through one setter that tells the listener, while the other values are plain fields that change
 * silently.
 */
#include "document/text_styling.h"

namespace zz {

void TIECanvasTextStyling::Reset() {
  SetBorderWidth(0);
  BorderColor = clBlack;
  BorderLineJoin = ieljMiter;
  FillTransparency1 = 255;
  FillTransparency2 = 255;
  FillColor2 = clRed;
  FillGradient = gpgNone;
}

void TIECanvasTextStyling::Assign(const TIECanvasTextStyling& Source) {
  // A listener called from here still sees the old values of the fields assigned below.
  SetBorderWidth(Source.fBorderWidth);
  BorderColor = Source.BorderColor;
  BorderLineJoin = Source.BorderLineJoin;
  FillTransparency1 = Source.FillTransparency1;
  FillTransparency2 = Source.FillTransparency2;
  FillColor2 = Source.FillColor2;
  FillGradient = Source.FillGradient;
}

bool TIECanvasTextStyling::SameValues(const TIECanvasTextStyling& o) const {
  return fBorderWidth == o.fBorderWidth && BorderColor == o.BorderColor &&
         BorderLineJoin == o.BorderLineJoin && FillTransparency1 == o.FillTransparency1 &&
         FillTransparency2 == o.FillTransparency2 && FillColor2 == o.FillColor2 &&
         FillGradient == o.FillGradient;
}

void TIECanvasTextStyling::SetBorderWidth(int v) {
  if (v == fBorderWidth) return;
  fBorderWidth = v;
  // The new width is already stored, so the listener can read it back.
  if (OnSizeChange) OnSizeChange(this);
}

}  // namespace zz
