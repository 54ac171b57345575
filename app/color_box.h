// TColorBox: a drop-down list of colours (standard, extended and system
// colours with pretty names, optionally "None" for clNone), 16 rows visible.
#pragma once

#include <QComboBox>

#include "document/ie_types.h"

namespace zz {

class TColorBox : public QComboBox {
  Q_OBJECT
 public:
  TColorBox(bool WithNone, QWidget* parent = nullptr);

  // The selected colour; black when nothing is selected.
  TColor Selected() const;
  // Selects Color, adding a custom entry when the list lacks it.
  void SetSelected(TColor Color);

 signals:
  void ColorChanged();
};

}  // namespace zz
