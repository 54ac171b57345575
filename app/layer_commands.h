// TLayerCommands: the layer commands of the window (the five Add buttons,
// Remove Layer, the Delete key, Remove All Layers, Clear, Undo and Redo, cut
// and paste through the view's keys, arrow-key nudging) and what follows a
// change of the current layer, whatever made it.
#pragma once

#include <cstdint>

#include "document/layer_types.h"
#include "view/view_types.h"

class QWidget;

namespace zz {

class TPropertyPanels;
class TPropertyTabs;
class TStatusPresenter;
class TWindowRefresh;
class TZuzirIzMViewWidget;
class TZuzirIzView;

// What the layer commands act on and refresh.
struct TLayerCommandsParts {
  QWidget* Window = nullptr;  // the parent of warnings
  TZuzirIzView* View = nullptr;
  TZuzirIzMViewWidget* Thumbnails = nullptr;
  TPropertyTabs* Tabs = nullptr;
  TPropertyPanels* Panels = nullptr;
  TWindowRefresh* Refresh = nullptr;
  TStatusPresenter* Status = nullptr;
};

class TLayerCommands {
 public:
  explicit TLayerCommands(const TLayerCommandsParts& Parts);

  void AddImageLayer1Click();
  void AddTextLayers1Click();
  void AddShapeLayer1Click();
  void AddPolyLineLayer1Click();
  void AddLineLayer1Click();
  void RemoveLayer1Click();
  void RemoveAllLayers1Click();
  void Clear1Click();
  void Undo1Click();
  void Redo1Click();

  // Key is a virtual key code; a handled Delete, cut or paste clears it.
  void ZuzirIzView1KeyDown(int32_t& Key, TShiftState Shift = 0);
  // Arrows move the current layer (Shift: further, Ctrl: resize).
  bool ZuzirIzView1SpecialKey(int32_t Key, TShiftState Shift);
  void ZuzirIzView1LayerNotify(int Layer, TIELayerEvent Event);
  void ZuzirIzView1LayerSelectionChange();
  void ZuzirIzMView1ImageSelect(int Idx);

 private:
  int AddLayerCommon(TIELayerKind Kind, const char* CaptionText, int Width, int Height);
  bool RemoveCurrentLayer();
  void WarnBackground();
  // The view's cut and paste keys, recorded for Undo.
  void CutCurrentLayer();
  void PasteLayers();
  // The thumbnails and the status after a command.
  void Refreshed();

  TLayerCommandsParts fParts;
  TZuzirIzView& fView;
};

}  // namespace zz
