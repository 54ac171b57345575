// The window's control makers: buttons, labels, colour boxes and tab pages
// with the sizes and hints of the window's design.
#pragma once

#include "document/ie_types.h"

class QHBoxLayout;
class QLabel;
class QPushButton;
class QWidget;

namespace zz {

class TColorBox;

QPushButton* Button(QWidget* Parent, const char* Name, const char* Caption, const char* Hint, int Width = 75);
QLabel* Label(QWidget* Parent, const char* Text);
TColorBox* ColorBox(QWidget* Parent, const char* Name, const char* Hint, bool WithNone, TColor Initial);
// A tab page with one row of controls at its top (Row). The row scrolls
// sideways when the window is narrower than it, so no tab sets the window's
// width.
QWidget* Page(QHBoxLayout*& Row);
// Controls without a caption take the text of the label before them as their
// accessible name (and the label as buddy), so assistive tools can name them.
void NameByLabels(QHBoxLayout* Row);

}  // namespace zz
