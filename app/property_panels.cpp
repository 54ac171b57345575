/*
 * Moves property values between the tabs' controls and the view's current layer. Showing a layer's
 * tab copies its values into the controls bound to its kind, with fFilling set so that the signals
 * this raises are ignored. A user's change goes through the command runner to Apply, which writes
 * back every bound control of that kind, not just the changed one, and Changed then refreshes the
 * view and informs the listener. The shape lists and buttons are outside the binding table and
 * have handlers that act on the current layer directly.
 */
#include "app/property_panels.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QTabWidget>

#include <optional>

#include "app/color_box.h"
#include "app/command_runner.h"
#include "app/property_tabs.h"
#include "app/up_down_edit.h"
#include "document/ie_exception.h"
#include "layers/polyline_layer.h"
#include "layers/shape_layer.h"
#include "layers/text_layer.h"
#include "view/view.h"

namespace zz {

namespace {

// Fill steps set controls without running their apply handlers.
struct TFilling {
  bool& flag;
  // The destructor clears the flag also when a fill step throws, so an error cannot leave Apply
  // muted. It writes false, not the earlier value, so two guards on one flag must not be nested.
  explicit TFilling(bool& f) : flag(f) { flag = true; }
  ~TFilling() { flag = false; }
};

bool IsFontProperty(TLayerProperty p) { return p == lpFontName || p == lpFontSize || p == lpFontColor; }

// Only text layers have the font properties and Auto Size.
const TIETextLayer* AsText(const TIELayer& l) {
  return l.Kind() == ielkText ? static_cast<const TIETextLayer*>(&l) : nullptr;
}

// A property that a colour box, an up-down edit or a check box shows.
int64_t NumberOf(const TIELayer& l, TLayerProperty p) {
  // Null for other kinds, which makes the text-only properties read as 0 there.
  const TIETextLayer* t = AsText(l);
  switch (p) {
    case lpBorderColor: return l.BorderColor();
    case lpFillColor: return l.FillColor();
    case lpFillColor2: return l.FillColor2();
    case lpBorderWidth: return l.BorderWidth();
    case lpFontSize: return t ? t->Font()->Size : 0;
    case lpFontColor: return t ? t->Font()->Color : 0;
    case lpAutoSize: return t && t->AutoSize();
    case lpFontName: return 0;
  }
  return 0;
}

// Writes one property that is not part of the font, narrowing v to the setter's type. Font
// properties end in the default branch and change nothing, because ApplyTo collects them through
// SetFontNumber instead.
void SetNumber(TIELayer& l, TLayerProperty p, int64_t v) {
  switch (p) {
    case lpBorderColor: l.SetBorderColor(static_cast<TColor>(v)); return;
    case lpFillColor: l.SetFillColor(static_cast<TColor>(v)); return;
    case lpFillColor2: l.SetFillColor2(static_cast<TColor>(v)); return;
    case lpBorderWidth: l.SetBorderWidth(static_cast<int32_t>(v)); return;
    case lpAutoSize:
      if (l.Kind() == ielkText) static_cast<TIETextLayer&>(l).SetAutoSize(v != 0);
      return;
    default: return;
  }
}

void SetFontNumber(TIEFont& f, TLayerProperty p, int64_t v) {
  if (p == lpFontSize) f.Size = static_cast<int32_t>(v);
  else if (p == lpFontColor) f.Color = static_cast<TColor>(v);
}

// What a control shows now: a number, or for a font list the selected name
// (none without a selection: the layer keeps its own).
struct TControlValue {
  int64_t Number = 0;
  std::optional<std::string> Name;
};

// The branch follows the control's type, not the property. The last else takes whatever is left as
// a combo box, so a new type in the variant needs its own branch here, in Show and in Connect.
TControlValue ValueOf(const TPropertyBinding& b) {
  TControlValue v;
  std::visit(
      [&](auto* c) {
        using T = std::remove_pointer_t<decltype(c)>;
        if constexpr (std::is_same_v<T, TColorBox>) v.Number = c->Selected();
        else if constexpr (std::is_same_v<T, TUpDownEdit>) v.Number = c->Position();
        else if constexpr (std::is_same_v<T, QCheckBox>) v.Number = c->isChecked();
        else if (c->currentIndex() >= 0) v.Name = c->currentText().toStdString();
      },
      b.Control);
  return v;
}

// A font name missing from the list makes findText return -1, which clears the selection; ValueOf
// then yields no Name and a later ApplyTo keeps the layer's font name. MatchFixedString ignores
// case, so "serif" finds "Serif".
void Show(const TPropertyBinding& b, const TIELayer& l) {
  std::visit(
      [&](auto* c) {
        using T = std::remove_pointer_t<decltype(c)>;
        if constexpr (std::is_same_v<T, TColorBox>) c->SetSelected(static_cast<TColor>(NumberOf(l, b.Property)));
        else if constexpr (std::is_same_v<T, TUpDownEdit>) c->SetPosition(static_cast<int>(NumberOf(l, b.Property)));
        else if constexpr (std::is_same_v<T, QCheckBox>) c->setChecked(NumberOf(l, b.Property) != 0);
        else if (const TIETextLayer* t = AsText(l))
          c->setCurrentIndex(c->findText(QString::fromStdString(t->Font()->Name), Qt::MatchFixedString));
      },
      b.Control);
}

}  // namespace

TPropertyPanels::TPropertyPanels(TPropertyTabs& Tabs, TZuzirIzView& View, QTabWidget& PageControl,
                                 QWidget& LayersTab)
    : fTabs(Tabs), fView(View), fPageControl(PageControl), fLayersTab(LayersTab) {}

// The slots keep a reference to Runner and the this pointer, so both must outlive the connections,
// which end when Context or the sending control is destroyed.
void TPropertyPanels::Connect(QObject& Context, const TCommandRunner& Runner) {
  for (const TPropertyBinding& b : fTabs.Bindings()) {
    const TIELayerKind kind = b.Kind;
    auto apply = [this, kind, &Runner] { Runner.Run([this, kind] { Apply(kind); }); };
    std::visit(
        [&](auto* c) {
          using T = std::remove_pointer_t<decltype(c)>;
          if constexpr (std::is_same_v<T, TColorBox>) QObject::connect(c, &TColorBox::ColorChanged, &Context, apply);
          else if constexpr (std::is_same_v<T, TUpDownEdit>)
            QObject::connect(c, &TUpDownEdit::TextChanged, &Context, apply);
          else if constexpr (std::is_same_v<T, QCheckBox>) QObject::connect(c, &QCheckBox::toggled, &Context, apply);
          else QObject::connect(c, qOverload<int>(&QComboBox::currentIndexChanged), &Context, apply);
        },
        b.Control);
  }
  // Turns a handler without arguments into a slot. The signal's own argument is dropped, so the
  // list handlers read the index from the control.
  auto run = [&Runner, this](void (TPropertyPanels::*h)()) {
    return [&Runner, this, h] { Runner.Run([this, h] { (this->*h)(); }); };
  };
  QObject::connect(fTabs.ClearAllPoints1, &QPushButton::clicked, &Context, run(&TPropertyPanels::ClearAllPoints1Click));
  QObject::connect(fTabs.SimplifyPolygon1, &QPushButton::clicked, &Context,
                   run(&TPropertyPanels::SimplifyPolygon1Click));
  QObject::connect(fTabs.Shape1, qOverload<int>(&QComboBox::currentIndexChanged), &Context,
                   run(&TPropertyPanels::Shape1Change));
  QObject::connect(fTabs.PolyLineShape1, qOverload<int>(&QComboBox::currentIndexChanged), &Context,
                   run(&TPropertyPanels::PolyLineShape1Change));
}

void TPropertyPanels::Fill(const TIELayer& Layer) {
  // Setting a control can emit its change signal. Without the guard, Apply would run after the
  // first Show and write controls that still hold another layer's values into this one.
  TFilling f(fFilling);
  for (const TPropertyBinding& b : fTabs.Bindings())
    if (b.Kind == Layer.Kind()) Show(b, Layer);
}

void TPropertyPanels::ApplyTo(TIELayer& Layer) const {
  // The font's properties are gathered and set at once.
  auto* text = Layer.Kind() == ielkText ? static_cast<TIETextLayer*>(&Layer) : nullptr;
  // A copy of the layer's font, so whatever the controls do not supply, such as a name that is not
  // selected, stays as it was.
  TIEFont font = text ? *text->Font() : TIEFont{};
  bool fontChanged = false;
  auto setFont = [&] {
    if (fontChanged) text->SetFont(font);
    fontChanged = false;
  };
  for (const TPropertyBinding& b : fTabs.Bindings()) {
    if (b.Kind != Layer.Kind()) continue;
    const TControlValue v = ValueOf(b);
    if (text && IsFontProperty(b.Property)) {
      if (b.Property == lpFontName) {
        if (v.Name) font.Name = *v.Name;
      } else {
        SetFontNumber(font, b.Property, v.Number);
      }
      fontChanged = true;
      continue;
    }
    // Hands over the gathered font before the next other property. For a text layer, name, size
    // and colour are collected and the Auto Size row triggers one SetFont, ahead of SetAutoSize.
    setFont();
    SetNumber(Layer, b.Property, v.Number);
  }
  // Needed when a font property is the last row of its kind; with Auto Size last, nothing is
  // pending here.
  setFont();
}

void TPropertyPanels::Changed() {
  fView.Update();
  if (fOnChanged) fOnChanged(fView.LayersCurrent());
}

void TPropertyPanels::Apply(TIELayerKind Kind) {
  if (fFilling) return;
  TIELayer* l = fView.CurrentLayer();
  // With another kind of layer current, the change stays in the controls, where ApplyTo can pick
  // it up later.
  if (l->Kind() == Kind) {
    ApplyTo(*l);
    Changed();
  }
  // The shape list's previews show the shape tab's colours.
  if (Kind == ielkShape) fTabs.Shape1->update();
}

void TPropertyPanels::ShowTabOfCurrentLayer(bool Fill, bool BackgroundShowsImageTab) {
  const TIELayer* l = fView.CurrentLayer();
  QWidget* tab = &fLayersTab;
  QWidget* page = fTabs.Page(l->Kind());
  // Layer 0 is the background. With BackgroundShowsImageTab false, an image layer at index 0 gets
  // the Layers tab and one at index 2 the image tab; other kinds with a page get it at any index.
  if (page && (l->Kind() != ielkImage || BackgroundShowsImageTab || fView.LayersCurrent() != 0)) {
    tab = page;
    if (Fill) this->Fill(*l);
  }
  tab->setEnabled(true);
  fPageControl.setCurrentWidget(tab);
}

// ---------------------------------------------------------------- lists and buttons

void TPropertyPanels::Shape1Change() {
  TIELayer* l = fView.CurrentLayer();
  if (l->Kind() == ielkShape && fTabs.Shape1->currentIndex() >= 0) {
    // The row number is cast straight to TIEShape, so the rows must follow the enumeration's
    // order. Index -1, as after clearing the list, is filtered out above.
    static_cast<TIEShapeLayer*>(l)->SetShape(static_cast<TIEShape>(fTabs.Shape1->currentIndex()));
    Changed();
  }
}

TColor TPropertyPanels::ShapePreviewColor() const {
  const TIELayer* l = fView.CurrentLayer();
  // For other kinds of layer the colour comes from a control, which is why Apply repaints the list
  // even if it changed no layer.
  return l->Kind() == ielkShape ? l->FillColor() : fTabs.ShapeLayerBorderColor1->Selected();
}

void TPropertyPanels::PolyLineShape1Change() {
  TIELayer* l = fView.CurrentLayer();
  if (l->Kind() == ielkPolyline) {
    // There is no filter for index -1 here: PolyLineShapeOfItem turns it, like the empty last
    // item, into iesExplosion.
    static_cast<TIEPolylineLayer*>(l)->SetPoints(PolyLineShapeOfItem(fTabs.PolyLineShape1->currentIndex()), true);
    Changed();
  }
}

void TPropertyPanels::ClearAllPoints1Click() {
  TIELayer* l = fView.CurrentLayer();
  if (l->Kind() == ielkPolyline) static_cast<TIEPolylineLayer*>(l)->ClearAllPoints();
  Changed();
}

void TPropertyPanels::SimplifyPolygon1Click() {
  TIELayer* l = fView.CurrentLayer();
  if (l->Kind() != ielkPolyline) return;
  auto* p = static_cast<TIEPolylineLayer*>(l);
  // Halving rounds down and a polygon needs three points, so six is the smallest count accepted: 6
  // or 7 points give 3, while 5 give 2 and throw before the layer is touched.
  const int maxPoints = p->PointCount() / 2;
  if (maxPoints < 3) throw EIEException("Polyline does not have enough points to simplify");
  p->SimplifyPolygon(maxPoints);
  Changed();
}

}  // namespace zz
