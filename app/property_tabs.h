// TPropertyTabs: the five layer property tabs (Image, Text, Shape, PolyLine,
// Line), their controls as designed, and the table that binds each property
// control to the layer property it shows and edits.
#pragma once

#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>

#include <cstdint>
#include <functional>
#include <variant>
#include <vector>

#include "app/color_box.h"
#include "app/up_down_edit.h"
#include "document/ie_types.h"
#include "document/layer_types.h"
#include "layers/shape_catalogue.h"

class QTabWidget;

namespace zz {

// The layer properties a tab control can stand for.
enum TLayerProperty : uint8_t {
  lpBorderColor,
  lpFillColor,
  lpFillColor2,
  lpBorderWidth,
  lpFontName,
  lpFontSize,
  lpFontColor,
  lpAutoSize
};

// One property control of a tab: layers of Kind show Property in Control.
// A font list shows the font by name.
struct TPropertyBinding {
  TIELayerKind Kind;
  TLayerProperty Property;
  std::variant<TColorBox*, TUpDownEdit*, QComboBox*, QCheckBox*> Control;
};

class TPropertyTabs {
 public:
  // Adds the five tabs to PageControl, in order. PreviewColor is the colour
  // the shape list draws its previews in.
  TPropertyTabs(QTabWidget& PageControl, std::function<TColor()> PreviewColor);

  // The tab of a kind's properties; null for kinds without one.
  QWidget* Page(TIELayerKind Kind) const;
  // The property controls in the order they are filled and applied.
  const std::vector<TPropertyBinding>& Bindings() const { return fBindings; }

  QWidget* ImageLayerProperties1 = nullptr;
  QWidget* TextLayerProperties1 = nullptr;
  QWidget* ShapeLayerProperties1 = nullptr;
  QWidget* PolyLineLayerProperties1 = nullptr;
  QWidget* LineLayerProperties1 = nullptr;
  // Image tab
  TColorBox* ImageLayerBorderColorBox1 = nullptr;
  TUpDownEdit* ImageLayerBorderWidth = nullptr;  // ImageLayerBorderWidth2 + ImageLayerBorderWidth1
  // Text tab
  TColorBox *TextLayerBorderColor1 = nullptr, *TextLayerFillColor1 = nullptr,
            *TextLayerGradientColor1 = nullptr, *TextLayerFontColor1 = nullptr;
  QComboBox* TextLayerTextFont1 = nullptr;
  TUpDownEdit* TextFontSize = nullptr;     // TextLayerFontSize1 + TextFontSize1
  TUpDownEdit* TextBorderWidth = nullptr;  // TextLayerBorderWidth1 + TextWidth1
  QCheckBox* TextLayerAutoSize1 = nullptr;
  // Shape tab
  QComboBox* Shape1 = nullptr;
  TColorBox *ShapeLayerBorderColor1 = nullptr, *ShapeLayerFillColor1 = nullptr,
            *ShapeLayerGradientColor1 = nullptr;
  TUpDownEdit* ShapeBorderWidth = nullptr;  // ShapeLayerBorderWidth1 + ShapeLayerWidth1
  // Polyline tab
  TColorBox *PolyLineLayerBorderColor1 = nullptr, *PolyLineLayerFillColor1 = nullptr,
            *PolyLineLayerGradientColor1 = nullptr;
  TUpDownEdit* PolyLineBorderWidth = nullptr;  // PolyLineLayerBorderWidth2 + PolyLineLayerBorderWidth1
  QCheckBox* chkPolylineClosed = nullptr;
  QComboBox* PolyLineShape1 = nullptr;
  QPushButton *ClearAllPoints1 = nullptr, *SimplifyPolygon1 = nullptr;
  // Line tab
  TColorBox *LineLayerBorderColor1 = nullptr, *LineLayerFillColor1 = nullptr,
            *LineLayerGradientFillColor1 = nullptr;
  TUpDownEdit* LineBorderWidth = nullptr;  // LineLayerBorderWidth2 + LineLayerBorderWidth1

 private:
  QWidget* BuildImageTab();
  QWidget* BuildTextTab();
  QWidget* BuildShapeTab(std::function<TColor()> PreviewColor);
  QWidget* BuildPolyLineTab();
  QWidget* BuildLineTab();

  std::vector<TPropertyBinding> fBindings;
};

// The catalogue shape of an item of the polyline shape list (iesExplosion
// for the empty item or no selection).
TIEShape PolyLineShapeOfItem(int Item);

// The names of the polyline shape list, in order (one empty item follows).
extern const char* const kPolyLineShapeItems[36];

}  // namespace zz
