// TIETextLayer: text drawn in the layer box, optionally inside a frame shape
// with its own border, fill and gradient (drawn by DrawTextBox).
//
// The common styling properties mean, on a text layer: BorderColor and
// BorderWidth the frame's outline, FillColor the frame's fill, FillColor2 and
// FillGradient its gradient, FillOpacity the opacity of the frame's fill and
// outline; the font colour is the text colour. Formatted text is stored
// (RichText) and kept but the plain Text is what is drawn.
#pragma once

#include <cstdint>
#include <string>

#include "document/layer.h"
#include "layers/canvas.h"
#include "layers/text_box.h"

namespace zz {

class TIETextLayer : public TIELayer {
 public:
  explicit TIETextLayer(TIELayerOwner* Owner);
  ~TIETextLayer() override;

  const std::string& Text() const { return fText; }
  // Ignored when unchanged; clears RichText; fits the box when AutoSize.
  void SetText(const std::string& v);
  const std::string& RichText() const { return fRichText; }
  // Stored verbatim (rich text is never laid out here); Text is kept.
  void SetRichText(const std::string& v);
  bool EnableFormatting() const { return fEnableFormatting; }
  void SetEnableFormatting(bool v);
  bool AutoSize() const { return fAutoSize; }
  // Turning it on sizes the box to the text.
  void SetAutoSize(bool v);
  int32_t MaxWidth() const { return fMaxWidth; }
  void SetMaxWidth(int32_t v);
  TIEShape BorderShape() const { return fBorderShape; }
  void SetBorderShape(TIEShape v);
  double BorderRotate() const { return fBorderRotate; }
  void SetBorderRotate(double v);
  TIEAlignment Alignment() const { return fAlignment; }
  void SetAlignment(TIEAlignment v);
  TIELayout Layout() const { return fLayout; }
  void SetLayout(TIELayout v);
  bool ReadOnly() const { return fReadOnly; }
  void SetReadOnly(bool v);
  TIETextOverflow TextOverflow() const { return fTextOverflow; }
  void SetTextOverflow(TIETextOverflow v);
  bool WordWrap() const { return fWordWrap; }
  void SetWordWrap(bool v);
  double HorzMargin() const { return fHorzMargin; }
  // Values outside [0, 1] are ignored.
  void SetHorzMargin(double v);
  double VertMargin() const { return fVertMargin; }
  void SetVertMargin(double v);
  double TextOffsetX() const { return fTextOffsetX; }
  void SetTextOffsetX(double v);
  double TextOffsetY() const { return fTextOffsetY; }
  void SetTextOffsetY(double v);
  // Where the text was last placed at scale 1 (the owner's own pixels).
  const TPoint& TextDrawPos() const { return fTextDrawPos; }
  // Toolkit height (negative em pixels) of the font last used at scale 1;
  // 0 after sizing.
  int32_t TextDrawFontHeight() const { return fTextDrawFontH; }

  // Copies the font in; a change redraws and fits the box when AutoSize.
  void SetFont(const TIEFont& f);
  // Call after changing Font() in place (Update() notices it too).
  void FontChanged();
  // Copies the styling in; a changed outline width fits the box.
  void SetTextStyling(const TIECanvasTextStyling& s);

  // Resizes the layer to the size its text needs. EnlargeOnly never shrinks;
  // LengthenOnly keeps wrapping at the current width so only the height follows.
  void SizeToText(bool EnlargeOnly = false, bool LengthenOnly = false);
  // True with formatting enabled, rich text present and no ruler label.
  bool IsFormatted() const;
  // Asks the owning view to open in-place editing of this layer.
  void ActivateEditor();
  // ".rtf", ".doc", ".docx" (any case): the file is kept verbatim as RichText
  // and formatting is turned on; a Word file that is not text fails with
  // "Cannot load Word document: <name>". Any other file is plain text (UTF-8,
  // UTF-16 with a byte order mark, other bytes taken as Latin-1) set as Text;
  // no text, an unreadable file or one above kMaxTextFileSize fails with
  // "Cannot load text file: <name>". On failure the layer is unchanged.
  void LoadTextFromFile(const std::string& Filename);

  // The text drawn for a ruler label: the layer box's measured size.
  std::string RulerLabelText() const;
  // Wrap limit for automatic sizing (0 = none; see MaxWidth).
  int32_t MaxTextWidth() const;

  // Stored form (daz/text_record.cpp).
  void SaveToStream(TIEStream& Stream, bool MetaOnly, int32_t CompressionFormat,
                    int32_t DAZVersion) override;
  void LoadFromStream(TIEStream& Stream) override;

  bool SupportsFeature(TIELayerFeatures Feature) const override;
  double PreferredAspectRatio() const override;
  void RenderContent(std::unique_ptr<TIEBitmap>& Dest, int32_t Width, int32_t Height,
                     bool FastOutput, bool EnableAlpha, bool UseDisplayAR, uint8_t Mode) override;
  void CopyToBitmap(TIEBitmap& Dest, int32_t CreateWidth = -1, int32_t CreateHeight = -1,
                    bool EnableAlpha = true, bool UseDisplayAR = false) override;
  void Update(bool ForceUpdate = false) override;
  void UpdateLayout() override { Update(false); }

  // Larger files are refused by LoadTextFromFile.
  static constexpr int64_t kMaxTextFileSize = 1024 * 1024;

 protected:
  void SetKindDefaults() override;
  void AssignKindData(const TIELayer& Source) override;
  void RotationChanged(double oldRotate) override;
  void BorderWidthChanged() override;
  double ComputeOriginalAspectRatio() const override;

 private:
  // SizeToText when AutoSize is on, not while constructing or assigning.
  void Fit();
  // R and fit after the font or the styling's outline width changed.
  void StyleChanged();

  std::string fText;
  std::string fRichText;
  bool fEnableFormatting = false;
  bool fAutoSize = false;
  TIEShape fBorderShape = iesRectangle;
  TIEAlignment fAlignment = iejLeft;
  TIELayout fLayout = ielTop;
  bool fReadOnly = false;
  TIETextOverflow fTextOverflow = ieoTruncate;
  bool fWordWrap = true;
  double fHorzMargin = 0, fVertMargin = 0;
  double fBorderRotate = 0;
  int32_t fMaxWidth = -1;
  double fTextOffsetX = 0, fTextOffsetY = 0;
  TPoint fTextDrawPos{};
  int32_t fTextDrawFontH = 0;
  // State of one SizeToText run.
  bool fSizingEnlargeOnly = false, fSizingLengthenOnly = false;
  // The font as last notified, to notice changes made through Font().
  TIEFont fNotifiedFont;
};

}  // namespace zz
