// TZuzirIzMView: the layer thumbnail list as a model. It holds its own small
// pictures of the layers (never references into the stack), their captions
// and the selection; a toolkit widget draws it with the styling values below
// and reports clicks through UserSelect.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "document/colors.h"
#include "document/raster_image.h"

namespace zz {

class TIELayerStack;

enum TIEMTextPos : uint8_t { iemtpTop, iemtpBottom, iemtpInfo };
// How pictures are taken: ietNormal from each layer's full picture, the
// thumbnail kinds by drawing the layer directly at the thumbnail size.
enum TIEStoreType : uint8_t { ietNormal, ietThumb, ietFastThumb };
enum TIEMStyle : uint8_t { iemsACD, iemsFlat };

struct TIEMImage {
  // The layer's own picture scaled to fit the thumbnail size, ratio kept
  // (ie24RGB; an alpha channel when the layer has transparent parts).
  std::unique_ptr<TIEBitmap> Picture;
  std::string TopText, BottomText, InfoText;
  bool Selected = false;
};

struct TIEMSoftShadow {
  bool Enabled = false;
  double Radius = 2;
  int32_t OffsetX = 1, OffsetY = 1;
  int32_t Intensity = 50;  // percent
};

// What a painter needs besides the items. Colours may be system colours.
struct TIEMStyling {
  TIEMStyle Style = iemsACD;
  TColor Background = clBtnFace;
  TColor ThumbnailsBackground = clBtnFace;         // clNone: not drawn
  TColor ThumbnailsBackgroundSelected = clBtnFace;
  TColor ThumbnailsBackgroundHover = clNone;
  TColor SelectionColor = clHighlight;             // border of the selected thumbnail
  TColor ThumbnailsBorderColor = clBtnFace;
  int32_t ThumbnailsBorderWidth = 0;
  bool ThumbnailsInternalBorder = false;
  TColor CaptionColor = clWindowText;              // caption font colour
  bool CaptionBackground = false;                  // captions drawn on a filled band
  int32_t TextMargin = 0;                          // caption margin
  int32_t HorizBorder = 8, VertBorder = 8;         // space around each thumbnail
  bool Frame3D = false;
  TIEMSoftShadow SoftShadow;
};

class TZuzirIzMView {
 public:
  TZuzirIzMView() = default;
  TZuzirIzMView(const TZuzirIzMView&) = delete;
  TZuzirIzMView& operator=(const TZuzirIzMView&) = delete;

  // Fills the list with one picture per layer of Source (see the file comment).
  void AssignLayers(TIELayerStack& Source, bool HighlightSel, bool DoClear, TIEMTextPos TextPos,
                    bool Reversed);
  // Takes the picture and caption of one layer again, for a list filled from
  // Source unreversed (item LayerIndex is that layer); cheaper than refilling.
  void UpdateLayerImage(TIELayerStack& Source, int32_t LayerIndex, TIEMTextPos TextPos);
  // The caption of a layer: its name, else "Background" for layer 0, the kind
  // name for a mask, else "Layer " + (index + 1).
  static std::string LayerCaption(const TIELayerStack& Source, int32_t LayerIndex);

  int32_t ImageCount() const { return static_cast<int32_t>(fImages.size()); }
  // Throws "Index out of bounds (idx)" outside the list.
  const TIEMImage& Image(int32_t idx) const;
  void Clear();
  // Appends a copy of Picture scaled to the thumbnail size.
  int32_t AppendImage(const TIEBitmap& Picture);
  void SetImageTopText(int32_t idx, const std::string& s);
  void SetImageBottomText(int32_t idx, const std::string& s);
  void SetImageInfoText(int32_t idx, const std::string& s);

  // -1 when none. Writing by program raises no event.
  int32_t SelectedImage() const { return fSelectedImage; }
  void SetSelectedImage(int32_t idx);
  bool IsSelected(int32_t idx) const { return Image(idx).Selected; }
  void DeselectNone();
  // Batch selection: marks accumulate; the last one becomes the selected image.
  void BeginSelectImages();
  void SelectImage(int32_t idx);
  void EndSelectImages();
  // The user picked image idx (a click in the widget): selects it and raises
  // OnImageSelect.
  void UserSelect(int32_t idx);

  int32_t ThumbWidth() const { return fThumbWidth; }
  int32_t ThumbHeight() const { return fThumbHeight; }
  // Affects pictures appended afterwards.
  void SetThumbSize(int32_t w, int32_t h);
  int32_t GridWidth() const { return fGridWidth; }
  void SetGridWidth(int32_t v) { fGridWidth = v; }
  bool AutoGridWidth() const { return fAutoGridWidth; }
  TIEStoreType StoreType() const { return fStoreType; }
  void SetStoreType(TIEStoreType v) { fStoreType = v; }
  bool MultiSelect() const { return fMultiSelect; }
  void SetMultiSelect(bool v) { fMultiSelect = v; }
  TIEMStyling& Styling() { return fStyling; }
  const TIEMStyling& Styling() const { return fStyling; }
  // The flat look of the editor; iThumbWidth/iThumbHeight 0 keep the size.
  void SetModernStyling(bool bAutoGridWidth, int32_t iThumbWidth, int32_t iThumbHeight,
                        bool bSoftShadow, bool DarkColors);

  // Suspends OnChange; the last UnlockUpdate raises it once if anything changed.
  void LockUpdate() { ++fLockUpdate; }
  void UnlockUpdate();

  std::function<void(TZuzirIzMView*, int32_t idx)> fOnImageSelect;
  // The list's contents, selection or styling changed: repaint.
  std::function<void(TZuzirIzMView*)> fOnChange;

 private:
  void Changed();
  TIEMImage& At(int32_t idx);
  std::unique_ptr<TIEBitmap> ScaledCopy(const TIEBitmap& src) const;
  bool FullPictures(const TIELayerStack& Source) const;
  void TakePicture(TIELayerStack& Source, int32_t LayerIndex, bool Full, TIEBitmap& Into) const;
  static void SetCaption(TIEMImage& Item, const std::string& Caption, TIEMTextPos TextPos);

  std::vector<TIEMImage> fImages;
  int32_t fSelectedImage = -1;
  int32_t fThumbWidth = 100, fThumbHeight = 100;
  int32_t fGridWidth = 1;
  bool fAutoGridWidth = false;
  TIEStoreType fStoreType = ietNormal;
  bool fMultiSelect = false;
  TIEMStyling fStyling;
  int32_t fLockUpdate = 0;
  bool fChangedWhileLocked = false;
  int32_t fBatchSelecting = 0;
  int32_t fBatchLast = -1;
};

}  // namespace zz
