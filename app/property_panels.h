// TPropertyPanels: the property tabs at work. Fill shows the current layer's
// properties in its tab, apply writes a tab's controls to the current layer;
// both walk the tabs' binding table. Also the shape lists, Clear All Points,
// Simplify Polygon and the tab that follows the current layer.
#pragma once

#include <functional>

#include "document/ie_types.h"
#include "document/layer_types.h"

class QObject;
class QTabWidget;
class QWidget;

namespace zz {

class TCommandRunner;
class TIELayer;
class TPropertyTabs;
class TZuzirIzView;

class TPropertyPanels {
 public:
  // LayersTab is shown for layers without a property tab.
  TPropertyPanels(TPropertyTabs& Tabs, TZuzirIzView& View, QTabWidget& PageControl, QWidget& LayersTab);

  // Connects the tabs' controls to their handlers.
  void Connect(QObject& Context, const TCommandRunner& Runner);
  // Writes the tab of Layer's kind to Layer (new layers take the tab's look).
  void ApplyTo(TIELayer& Layer) const;
  // A control of Kind's tab changed: the current layer of that kind follows.
  void Apply(TIELayerKind Kind);
  // Shows the tab of the current layer (the Layers tab for the background
  // unless BackgroundShowsImageTab), with its properties when Fill.
  void ShowTabOfCurrentLayer(bool Fill, bool BackgroundShowsImageTab);
  // The colour the shape list draws its previews in.
  TColor ShapePreviewColor() const;

  void Shape1Change();
  void PolyLineShape1Change();
  void ClearAllPoints1Click();
  void SimplifyPolygon1Click();

  // A property of the current layer changed (its index).
  std::function<void(int Layer)> fOnChanged;

 private:
  void Fill(const TIELayer& Layer);
  void Changed();

  TPropertyTabs& fTabs;
  TZuzirIzView& fView;
  QTabWidget& fPageControl;
  QWidget& fLayersTab;
  bool fFilling = false;
};

}  // namespace zz
