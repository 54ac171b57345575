/*
 * Builds one page of controls for each of five layer kinds, adds the pages to the tab widget and
 * records which control edits which property of which kind. Each build method creates its controls
 * as children of the page, stores them in public members and lines them up in one row. Only after
 * all five have run does the constructor copy those pointers into the binding table, which then
 * drives both filling and applying. Controls that are not a plain property, such as the shape
 * lists and the buttons, stay out of the table and are reached through their members.
 */
#include "app/property_tabs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>

#include "app/color_box.h"
#include "app/form_controls.h"
#include "app/shape_list_delegate.h"
#include "app/up_down_edit.h"

namespace zz {

// Position is what counts: item i here must name entry i of kShapes in PolyLineShapeOfItem.
// Inserting or moving a name without the same change there makes the list set a different shape
// from the one it shows.
const char* const kPolyLineShapeItems[36] = {
    "Rectangle", "RoundRect", "Triangle", "Corner", "Diamond", "Star5", "Star6", "ArrowLeft",
    "ArrowRight", "ArrowUp", "ArrowDown", "FatArrowUp", "FatArrowLeft", "FatArrowRight",
    "FatArrowDown", "ArrowLeftRight", "ArrowUpDown", "ArrowNW", "ArrowNE", "ArrowSW", "ArrowSE",
    "ShootingArrowNW", "ShootingArrowNE", "ShootingArrowSW", "ShootingArrowSE", "LightningLeft",
    "LightningRight", "Explosion", "Cross", "Shield", "Badge", "NamePlate", "Pentagon", "Hexagon",
    "Heptagon", "Octagon"};

// Translates by table because the list has its own order, independent of the values of TIEShape.
// Item 5, "Star5", gives iesStar5 and item 35, "Octagon", gives iesOctagon.
TIEShape PolyLineShapeOfItem(int Item) {
  static constexpr TIEShape kShapes[36] = {
      iesRectangle, iesRoundRect, iesTriangle, iesCorner, iesDiamond, iesStar5, iesStar6,
      iesArrowLeft, iesArrowRight, iesArrowUp, iesArrowDown, iesFatArrowUp, iesFatArrowLeft,
      iesFatArrowRight, iesFatArrowDown, iesArrowLeftRight, iesArrowUpDown, iesArrowNW, iesArrowNE,
      iesArrowSW, iesArrowSE, iesShootingArrowNW, iesShootingArrowNE, iesShootingArrowSW,
      iesShootingArrowSE, iesLightningLeft, iesLightningRight, iesExplosion, iesCross, iesShield,
      iesBadge, iesNamePlate, iesPentagon, iesHexagon, iesHeptagon, iesOctagon};
  // The range check covers both ends: -1 is a combo box without a selection, and 36 is the empty
  // item that BuildPolyLineTab adds after the 36 names.
  return Item >= 0 && Item < 36 ? kShapes[Item] : iesExplosion;
}

// The order of the addTab calls is the order of the tabs on screen. Adding a page makes it part of
// PageControl, which deletes it together with its controls, so the members here are plain pointers
// that own nothing and must not be used after PageControl is gone.
TPropertyTabs::TPropertyTabs(QTabWidget& PageControl, std::function<TColor()> PreviewColor) {
  ImageLayerProperties1 = BuildImageTab();
  PageControl.addTab(ImageLayerProperties1, "Image Layer Properties");
  TextLayerProperties1 = BuildTextTab();
  PageControl.addTab(TextLayerProperties1, "Text Layer Properties");
  // PreviewColor is only passed on and stored here. It is called when the list paints, so it may
  // refer to objects that are set up after this constructor, provided they exist before the first
  // paint.
  ShapeLayerProperties1 = BuildShapeTab(std::move(PreviewColor));
  PageControl.addTab(ShapeLayerProperties1, "Shape Layer Properties");
  PolyLineLayerProperties1 = BuildPolyLineTab();
  PageControl.addTab(PolyLineLayerProperties1, "PolyLine Layer Properties");
  LineLayerProperties1 = BuildLineTab();
  // The table below copies pointer values, so the build methods have to come first; a row made
  // earlier would hold null. A new property control needs a member, its creation in a build method
  // and a row here, and a new property also needs its cases in NumberOf and SetNumber.
  PageControl.addTab(LineLayerProperties1, "Line Layer Properties");

  // Fill and apply walk this table in its order; the text tab's font
  // properties stand together, so a change sets the font once.
  fBindings = {
      {ielkImage, lpBorderColor, ImageLayerBorderColorBox1},
      {ielkImage, lpBorderWidth, ImageLayerBorderWidth},
      {ielkText, lpBorderColor, TextLayerBorderColor1},
      {ielkText, lpFillColor, TextLayerFillColor1},
      {ielkText, lpFillColor2, TextLayerGradientColor1},
      {ielkText, lpBorderWidth, TextBorderWidth},
      {ielkText, lpFontName, TextLayerTextFont1},
      {ielkText, lpFontSize, TextFontSize},
      {ielkText, lpFontColor, TextLayerFontColor1},
      {ielkText, lpAutoSize, TextLayerAutoSize1},
      {ielkShape, lpBorderColor, ShapeLayerBorderColor1},
      {ielkShape, lpFillColor, ShapeLayerFillColor1},
      {ielkShape, lpFillColor2, ShapeLayerGradientColor1},
      {ielkShape, lpBorderWidth, ShapeBorderWidth},
      {ielkPolyline, lpBorderColor, PolyLineLayerBorderColor1},
      {ielkPolyline, lpFillColor, PolyLineLayerFillColor1},
      {ielkPolyline, lpFillColor2, PolyLineLayerGradientColor1},
      {ielkPolyline, lpBorderWidth, PolyLineBorderWidth},
      {ielkLine, lpBorderColor, LineLayerBorderColor1},
      {ielkLine, lpFillColor, LineLayerFillColor1},
      {ielkLine, lpFillColor2, LineLayerGradientFillColor1},
      {ielkLine, lpBorderWidth, LineBorderWidth},
  };
}

// The null result is part of the contract: ShowTabOfCurrentLayer takes it as the sign to show the
// Layers tab. A kind added here should also have rows in the binding table, or its tab is shown
// without being filled.
QWidget* TPropertyTabs::Page(TIELayerKind Kind) const {
  switch (Kind) {
    case ielkImage: return ImageLayerProperties1;
    case ielkText: return TextLayerProperties1;
    case ielkShape: return ShapeLayerProperties1;
    case ielkPolyline: return PolyLineLayerProperties1;
    case ielkLine: return LineLayerProperties1;
    default: return nullptr;
  }
}

QWidget* TPropertyTabs::BuildImageTab() {
  QHBoxLayout* row = nullptr;
  // The namespace is spelled out because plain Page would find the member function of this class.
  // The helper sets row to the page's layout, so row may be used only after this call.
  QWidget* page = zz::Page(row);
  page->setObjectName("ImageLayerProperties1");
  row->addWidget(Label(page, "Border"));
  ImageLayerBorderColorBox1 = ColorBox(page, "ImageLayerBorderColorBox1", "Image layer border color", true, clNone);
  row->addWidget(ImageLayerBorderColorBox1);
  row->addWidget(Label(page, "Border Width"));
  // One control with two object names and two parts, reached by Edit() and UpDown(), which is why
  // a tooltip is set on each part separately. The binding table and the signal connection use the
  // combined control.
  ImageLayerBorderWidth = new TUpDownEdit("ImageLayerBorderWidth2", "ImageLayerBorderWidth1", 0, 100, 1, 1, page);
  ImageLayerBorderWidth->Edit()->setToolTip("Image layer border width");
  ImageLayerBorderWidth->UpDown()->setToolTip("Border width");
  row->addWidget(ImageLayerBorderWidth);
  // The stretch takes up the spare width at the end, keeping the controls together on the left.
  row->addStretch(1);
  // Called once the row is complete, as it gets only the row to work from. Each label is therefore
  // added directly before the control it describes, and new controls should keep to that pattern.
  NameByLabels(row);
  return page;
}

QWidget* TPropertyTabs::BuildTextTab() {
  QHBoxLayout* row = nullptr;
  QWidget* page = zz::Page(row);
  page->setObjectName("TextLayerProperties1");
  row->addWidget(Label(page, "Border"));
  TextLayerBorderColor1 = ColorBox(page, "TextLayerBorderColor1", "Text layer border color", true, clNone);
  row->addWidget(TextLayerBorderColor1);
  row->addWidget(Label(page, "Fill"));
  TextLayerFillColor1 = ColorBox(page, "TextLayerFillColor1", "Text layer fill color", true, clNone);
  row->addWidget(TextLayerFillColor1);
  row->addWidget(Label(page, "Gradient Fill"));
  TextLayerGradientColor1 = ColorBox(page, "TextLayerGradientColor1", "Text layer gradient fill color", true, clNone);
  row->addWidget(TextLayerGradientColor1);
  row->addWidget(Label(page, "Font"));
  // No fonts are added here. While the list is empty its index is -1, so ValueOf reports no name
  // and applying the tab leaves a layer's font name alone. Since the box is not editable, only
  // listed names can be chosen.
  TextLayerTextFont1 = new QComboBox(page);
  TextLayerTextFont1->setObjectName("TextLayerTextFont1");
  TextLayerTextFont1->setEditable(false);
  TextLayerTextFont1->setMaxVisibleItems(16);
  TextLayerTextFont1->setToolTip("Text layer text font name");
  row->addWidget(TextLayerTextFont1);
  row->addWidget(Label(page, "Size"));
  // Bound to lpFontSize, so a change does not reach the layer by itself: ApplyTo puts it into a
  // copy of the font along with name and colour.
  TextFontSize = new TUpDownEdit("TextLayerFontSize1", "TextFontSize1", 10, 200, 10, 60, page);
  TextFontSize->Edit()->setToolTip("Text layer text font size");
  row->addWidget(TextFontSize);
  row->addWidget(Label(page, "Color"));
  TextLayerFontColor1 = ColorBox(page, "TextLayerFontColor1", "Text layer text font color", false, clBlack);
  row->addWidget(TextLayerFontColor1);
  row->addWidget(Label(page, "Border Width"));
  TextBorderWidth = new TUpDownEdit("TextLayerBorderWidth1", "TextWidth1", 0, 100, 1, 1, page);
  TextBorderWidth->Edit()->setToolTip("Text layer border width");
  row->addWidget(TextBorderWidth);
  TextLayerAutoSize1 = new QCheckBox("Auto Size", page);
  TextLayerAutoSize1->setObjectName("TextLayerAutoSize1");
  TextLayerAutoSize1->setToolTip("Auto size text frame to text");
  // Set before Connect has attached a handler, so this start value changes no layer. ApplyTo
  // passes it on to a text layer that takes the tab's look before any other layer has been shown
  // in it.
  TextLayerAutoSize1->setChecked(true);
  row->addWidget(TextLayerAutoSize1);
  row->addStretch(1);
  NameByLabels(row);
  return page;
}

QWidget* TPropertyTabs::BuildShapeTab(std::function<TColor()> PreviewColor) {
  QHBoxLayout* row = nullptr;
  QWidget* page = zz::Page(row);
  page->setObjectName("ShapeLayerProperties1");
  row->addWidget(Label(page, "Shape"));
  Shape1 = new QComboBox(page);
  Shape1->setObjectName("Shape1");
  Shape1->setToolTip("Shape layer style");
  // The first item added to an empty combo box becomes the current one, so the index is 0 from
  // here on. Shape1Change and the delegate go by the row number and not by the text, so whatever
  // fills the list must keep row n for shape n.
  Shape1->addItem("Filled at runtime...");
  Shape1->setMinimumWidth(180);
  // Replaces the drawing of both the open list and the closed box. The delegate belongs to Shape1,
  // so the returned pointer need not be kept.
  InstallShapeListDelegate(Shape1, std::move(PreviewColor));
  row->addWidget(Shape1);
  row->addWidget(Label(page, "Border"));
  ShapeLayerBorderColor1 = ColorBox(page, "ShapeLayerBorderColor1", "Shape layer border color", true, clNone);
  row->addWidget(ShapeLayerBorderColor1);
  row->addWidget(Label(page, "Fill"));
  ShapeLayerFillColor1 = ColorBox(page, "ShapeLayerFillColor1", "Shape layer fill color", true, clGreen);
  row->addWidget(ShapeLayerFillColor1);
  row->addWidget(Label(page, "Gradient Fill"));
  ShapeLayerGradientColor1 = ColorBox(page, "ShapeLayerGradientColor1", "Shape layer gradient fill color", true, clNone);
  row->addWidget(ShapeLayerGradientColor1);
  row->addWidget(Label(page, "Border Width"));
  ShapeBorderWidth = new TUpDownEdit("ShapeLayerBorderWidth1", "ShapeLayerWidth1", 0, 100, 1, 1, page);
  ShapeBorderWidth->Edit()->setToolTip("Shape layer border width");
  ShapeBorderWidth->UpDown()->setToolTip("Border width");
  row->addWidget(ShapeBorderWidth);
  row->addStretch(1);
  NameByLabels(row);
  return page;
}

// Besides the bound colours and width, this tab holds the shape list and two buttons that work on
// the layer's points; TPropertyPanels connects those to handlers of their own.
QWidget* TPropertyTabs::BuildPolyLineTab() {
  QHBoxLayout* row = nullptr;
  QWidget* page = zz::Page(row);
  page->setObjectName("PolyLineLayerProperties1");
  row->addWidget(Label(page, "Border"));
  PolyLineLayerBorderColor1 = ColorBox(page, "PolyLineLayerBorderColor1", "Polyline layer border color", true, clNone);
  row->addWidget(PolyLineLayerBorderColor1);
  row->addWidget(Label(page, "Fill"));
  PolyLineLayerFillColor1 = ColorBox(page, "PolyLineLayerFillColor1", "Polyline layer fill color", true, clGreen);
  row->addWidget(PolyLineLayerFillColor1);
  row->addWidget(Label(page, "Gradient Fill"));
  PolyLineLayerGradientColor1 =
      ColorBox(page, "PolyLineLayerGradientColor1", "Polyline layer gradient fill color", true, clNone);
  row->addWidget(PolyLineLayerGradientColor1);
  row->addWidget(Label(page, "Border Width"));
  PolyLineBorderWidth = new TUpDownEdit("PolyLineLayerBorderWidth2", "PolyLineLayerBorderWidth1", 0, 100, 1, 1, page);
  PolyLineBorderWidth->Edit()->setToolTip("Polyline layer border width");
  row->addWidget(PolyLineBorderWidth);
  chkPolylineClosed = new QCheckBox("Polyline Closed", page);
  chkPolylineClosed->setObjectName("chkPolylineClosed");
  row->addWidget(chkPolylineClosed);
  row->addWidget(Label(page, "PolyLine Shape"));
  PolyLineShape1 = new QComboBox(page);
  PolyLineShape1->setObjectName("PolyLineShape1");
  PolyLineShape1->setToolTip("PolyLine Shape");
  for (const char* item : kPolyLineShapeItems) PolyLineShape1->addItem(item);
  // Becomes item 36, one past the names, and so has no entry in the shape table.
  PolyLineShape1->addItem("");
  // Item 5 is "Star5". Choosing it before the signals are connected keeps it from replacing the
  // points of a polyline layer.
  PolyLineShape1->setCurrentIndex(5);
  row->addWidget(PolyLineShape1);
  ClearAllPoints1 = Button(page, "ClearAllPoints1", "Clear All Points", "Clear all polyline points", 100);
  SimplifyPolygon1 = Button(page, "SimplifyPolygon1", "Simplify Polygon", "Simplify polyline layer", 100);
  row->addWidget(ClearAllPoints1);
  row->addWidget(SimplifyPolygon1);
  row->addStretch(1);
  NameByLabels(row);
  return page;
}

QWidget* TPropertyTabs::BuildLineTab() {
  QHBoxLayout* row = nullptr;
  QWidget* page = zz::Page(row);
  page->setObjectName("LineLayerProperties1");
  row->addWidget(Label(page, "Border"));
  LineLayerBorderColor1 = ColorBox(page, "LineLayerBorderColor1", "Line layer border color", true, clGreen);
  row->addWidget(LineLayerBorderColor1);
  row->addWidget(Label(page, "Fill"));
  LineLayerFillColor1 = ColorBox(page, "LineLayerFillColor1", "Line layer fill color", true, clBlue);
  row->addWidget(LineLayerFillColor1);
  row->addWidget(Label(page, "Gradient Fill"));
  LineLayerGradientFillColor1 =
      ColorBox(page, "LineLayerGradientFillColor1", "Line layer gradient fill color", true, clNone);
  row->addWidget(LineLayerGradientFillColor1);
  row->addWidget(Label(page, "Line Width"));
  // Labelled as the line's width but bound to lpBorderWidth, so it goes through the same
  // SetBorderWidth as the border controls of the other tabs.
  LineBorderWidth = new TUpDownEdit("LineLayerBorderWidth2", "LineLayerBorderWidth1", 0, 100, 1, 5, page);
  LineBorderWidth->Edit()->setToolTip("Line layer width");
  LineBorderWidth->UpDown()->setToolTip("Text layer border width");
  row->addWidget(LineBorderWidth);
  row->addStretch(1);
  NameByLabels(row);
  return page;
}

}  // namespace zz
