/*
 * Fills a drop-down with named colours and keeps each colour value as the item's data, so
 * selection works on values and the names are for display. Swatch paints the small icon of an
 * entry. SetSelected looks a value up in the item data and appends an entry when there is none;
 * Selected reads the data back.
 */
#include "app/color_box.h"

#include <QPainter>
#include <QPixmap>

#include "document/colors.h"

namespace zz {

namespace {

struct NamedColor {
  TColor Color;
  const char* Name;
};

constexpr NamedColor kColors[] = {
    {0x000000, "Black"}, {0x000080, "Maroon"}, {0x008000, "Green"}, {0x008080, "Olive"},
    {0x800000, "Navy"}, {0x800080, "Purple"}, {0x808000, "Teal"}, {0x808080, "Gray"},
    {0xC0C0C0, "Silver"}, {0x0000FF, "Red"}, {0x00FF00, "Lime"}, {0x00FFFF, "Yellow"},
    {0xFF0000, "Blue"}, {0xFF00FF, "Fuchsia"}, {0xFFFF00, "Aqua"}, {0xFFFFFF, "White"},
    // extended
    {0xC0DCC0, "Money Green"}, {0xF0CAA6, "Sky Blue"}, {0xF0FBFF, "Cream"}, {0xA4A0A0, "Medium Gray"},
    // system
    {clScrollBar, "Scroll Bar"}, {clBackground, "Background"}, {clActiveCaption, "Active Caption"},
    {clInactiveCaption, "Inactive Caption"}, {clMenu, "Menu Background"}, {clWindow, "Window Background"},
    {clWindowFrame, "Window Frame"}, {clMenuText, "Menu Text"}, {clWindowText, "Window Text"},
    {clCaptionText, "Active Caption Text"}, {clActiveBorder, "Active Border"},
    {clInactiveBorder, "Inactive Border"}, {clAppWorkSpace, "Application Workspace"},
    {clHighlight, "Highlight Background"}, {clHighlightText, "Highlight Text"},
    {clBtnFace, "Button Face"}, {clBtnShadow, "Button Shadow"}, {clGrayText, "Gray Text"},
    {clBtnText, "Button Text"}, {clInactiveCaptionText, "Inactive Caption Text"},
    {clBtnHighlight, "Button Highlight"}, {cl3DDkShadow, "3D Dark Shadow"}, {cl3DLight, "3D Light"},
    {clInfoText, "Info Text"}, {clInfoBk, "Info Background"}, {clHotLight, "Hot Light"},
    {clGradientActiveCaption, "Gradient Active Caption"},
    {clGradientInactiveCaption, "Gradient Inactive Caption"}, {clMenuHighlight, "Menu Highlight"},
    {clMenuBar, "Menu Bar"},
};

// Colours hold red in the low byte: 0x000080, "Maroon", gives red 128, green 0 and blue 0. System
// colours go through ColorToRGBValue first, because their constants are not plain RGB. clNone has
// no colour to show and gets a red diagonal on white.
QIcon Swatch(TColor c) {
  QPixmap pm(16, 12);
  if (c == clNone) {
    pm.fill(Qt::white);
    QPainter p(&pm);
    p.setPen(Qt::red);
    p.drawLine(0, 11, 15, 0);
    p.setPen(Qt::black);
    p.drawRect(0, 0, 15, 11);
  } else {
    const TColor v = ColorToRGBValue(c);
    pm.fill(QColor(v & 0xFF, (v >> 8) & 0xFF, (v >> 16) & 0xFF));
    QPainter p(&pm);
    p.setPen(Qt::black);
    // A one-pixel outline reaches one past the given width and height, so 15 by 11 frames the 16
    // by 12 pixmap exactly.
    p.drawRect(0, 0, 15, 11);
  }
  return QIcon(pm);
}

}  // namespace

TColorBox::TColorBox(bool WithNone, QWidget* parent) : QComboBox(parent) {
  setMaxVisibleItems(16);
  if (WithNone) addItem(Swatch(clNone), "None", QVariant::fromValue<qulonglong>(clNone));
  for (const auto& c : kColors) addItem(Swatch(c.Color), c.Name, QVariant::fromValue<qulonglong>(c.Color));
  // With "None" at the top, the first entry would otherwise stay current. The signal is connected
  // afterwards, so filling the list does not emit ColorChanged.
  SetSelected(clBlack);
  connect(this, qOverload<int>(&QComboBox::currentIndexChanged), this, [this](int) { emit ColorChanged(); });
}

TColor TColorBox::Selected() const {
  const QVariant v = currentData();
  return v.isValid() ? static_cast<TColor>(v.toULongLong()) : clBlack;
}

void TColorBox::SetSelected(TColor Color) {
  int idx = findData(QVariant::fromValue<qulonglong>(Color));
  if (idx < 0) {
    char name[16];
    std::snprintf(name, sizeof name, "$%08X", static_cast<unsigned>(Color));
    // The new entry goes at the end, so its index is count() - 1, and a later call with the same
    // value finds it again.
    addItem(Swatch(Color), name, QVariant::fromValue<qulonglong>(Color));
    idx = count() - 1;
  }
  setCurrentIndex(idx);
}

}  // namespace zz
