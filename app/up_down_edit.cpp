/*
 * Keeps a line edit and a spin box on one number, each updating the other. The spin box holds the
 * position, clamped to Min..Max, while the edit may hold text that differs from it. Arrow steps
 * and typing both end in the edit's textChanged, which emits TextChanged.
 */
#include "app/up_down_edit.h"

#include <QHBoxLayout>
#include <QIntValidator>

namespace zz {

TUpDownEdit::TUpDownEdit(const QString& EditName, const QString& UpDownName, int Min, int Max,
                         int Step, int Position, QWidget* parent)
    : QWidget(parent) {
  auto* lay = new QHBoxLayout(this);
  lay->setContentsMargins(0, 0, 0, 0);
  lay->setSpacing(0);
  fEdit = new QLineEdit(this);
  fEdit->setObjectName(EditName);
  fEdit->setValidator(new QIntValidator(-999999, 999999, fEdit));
  fEdit->setFixedWidth(40);
  fUpDown = new QSpinBox(this);
  fUpDown->setObjectName(UpDownName);
  fUpDown->setRange(Min, Max);
  fUpDown->setSingleStep(Step);
  fUpDown->setValue(Position);
  fUpDown->setGroupSeparatorShown(false);
  // Only the arrows of the spin box show; the edit holds the text.
  fUpDown->setFixedWidth(18);
  fUpDown->setStyleSheet("QSpinBox { color: transparent; selection-color: transparent; }");
  fEdit->setText(QString::number(Position));
  lay->addWidget(fEdit);
  lay->addWidget(fUpDown);
  connect(fUpDown, qOverload<int>(&QSpinBox::valueChanged), this, [this](int v) {
    const QString t = QString::number(v);
    if (fEdit->text() != t) fEdit->setText(t);
  });
  connect(fEdit, &QLineEdit::textChanged, this, [this](const QString& t) {
    // Empty text or a lone minus does not parse and keeps the last position, but TextChanged is
    // still emitted.
    bool ok = false;
    const int v = t.toInt(&ok);
    if (ok && v != fUpDown->value()) {
      // Blocked so the value is not written back as text: a typed 007 stays 007 instead of turning
      // into 7.
      const QSignalBlocker block(fUpDown);
      fUpDown->setValue(v);
    }
    emit TextChanged();
  });
}

void TUpDownEdit::SetPosition(int v) {
  const QSignalBlocker b1(fEdit), b2(fUpDown);
  fUpDown->setValue(v);
  // Read back after clamping: with a range of 0..100, SetPosition(150) shows 100.
  fEdit->setText(QString::number(fUpDown->value()));
}

}  // namespace zz
