// The main window as the window tests drive it: command errors and save
// prompts are collected instead of shown, every prompt gets Answer.
#pragma once

#include <QStringList>

#include "app/document_state.h"
#include "app/unit1.h"

namespace zz {

struct TTestForm : TForm1 {
  QStringList errors;
  int asked = 0;
  TSaveChoice answer = scCancel;
  // Width 0 keeps the window's own size.
  explicit TTestForm(int Width = 0) {
    fShowError = [this](const QString& m) { errors << m; };
    Document().fAskSave = [this] {
      ++asked;
      return answer;
    };
    if (Width > 0) resize(Width, 700);
    show();
  }
};

// Wide enough for the status panels' full widths.
inline constexpr int kFullStatusWidth = 2100;

}  // namespace zz
