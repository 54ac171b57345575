// An edit box paired with an up-down control: the edit shows the position,
// the arrows step it, typing changes it. Both are separate named widgets.
#pragma once

#include <QLineEdit>
#include <QSpinBox>
#include <QWidget>

namespace zz {

class TUpDownEdit : public QWidget {
  Q_OBJECT
 public:
  TUpDownEdit(const QString& EditName, const QString& UpDownName, int Min, int Max, int Step,
              int Position, QWidget* parent = nullptr);

  QLineEdit* Edit() const { return fEdit; }
  QSpinBox* UpDown() const { return fUpDown; }
  int Position() const { return fUpDown->value(); }
  // Sets the position and shows it in the edit (a fill step, not a user edit).
  void SetPosition(int v);

 signals:
  // The edit's text changed (typing or the arrows).
  void TextChanged();

 private:
  QLineEdit* fEdit;
  QSpinBox* fUpDown;
};

}  // namespace zz
