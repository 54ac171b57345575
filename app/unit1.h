// TForm1: the main window. Controls carry the names, captions and hints of
// the window's design; the commands live in their own units
// (layer_commands.cpp, property_panels.cpp, file_commands.cpp, status_bar.cpp).
#pragma once

#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QMainWindow>
#include <QPushButton>
#include <QSlider>
#include <QStatusBar>
#include <QTabWidget>
#include <QToolButton>

#include <array>

#include "app/color_box.h"
#include "app/up_down_edit.h"

namespace zz {

class TForm1 : public QMainWindow {
  Q_OBJECT
 public:
  explicit TForm1(QWidget* parent = nullptr);
  ~TForm1() override;

  // Opens FILE as the Open command does (used for "zuziriz FILE").
  void OpenFile(const QString& FileName);

  // --- controls (names as designed)
  QTabWidget* PageControl1 = nullptr;
  QWidget* File1 = nullptr;
  QWidget* Edit1 = nullptr;
  QWidget* Layers1 = nullptr;
  QWidget* ImageLayerProperties1 = nullptr;
  QWidget* TextLayerProperties1 = nullptr;
  QWidget* ShapeLayerProperties1 = nullptr;
  QWidget* PolyLineLayerProperties1 = nullptr;
  QWidget* LineLayerProperties1 = nullptr;
  QPushButton *Open1 = nullptr, *Save1 = nullptr, *SaveAs1 = nullptr;
  QPushButton *Undo1 = nullptr, *Redo1 = nullptr, *Clear1 = nullptr;
  QPushButton *AddImageLayer1 = nullptr, *AddTextLayers1 = nullptr, *AddShapeLayer1 = nullptr,
              *AddPolyLineLayer1 = nullptr, *AddLineLayer1 = nullptr, *RemoveLayer1 = nullptr,
              *RemoveAllLayers1 = nullptr;
  QPushButton* Exit1 = nullptr;
  // Image tab
  TColorBox* ImageLayerBorderColorBox1 = nullptr;
  TUpDownEdit* ImageLayerBorderWidth = nullptr;  // ImageLayerBorderWidth2 + ImageLayerBorderWidth1
  // Text tab
  TColorBox *TextLayerBorderColor1 = nullptr, *TextLayerFillColor1 = nullptr,
            *TextLayerGradientColor1 = nullptr, *TextLayerFontColor1 = nullptr;
  QComboBox* TextLayerTextFont1 = nullptr;
  TUpDownEdit* TextFontSize = nullptr;      // TextLayerFontSize1 + TextFontSize1
  TUpDownEdit* TextBorderWidth = nullptr;   // TextLayerBorderWidth1 + TextWidth1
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
  // Left column, centre, bottom strip, status bar
  QWidget* Panel2 = nullptr;
  QHeaderView* HeaderControl1 = nullptr;
  QWidget* ZuzirIzMView1Host = nullptr;
  QWidget* ZuzirIzView1Host = nullptr;
  QWidget* Panel1 = nullptr;
  QSlider* TrackBarZoom1 = nullptr;
  QLabel* LabelZoom1 = nullptr;
  QToolButton* Fit1 = nullptr;
  QPushButton *Undo2 = nullptr, *Redo2 = nullptr, *Exit2 = nullptr;
  QLabel* Label24 = nullptr;
  QStatusBar* StatusBar1 = nullptr;
  std::array<QLabel*, 16> StatusPanels{};

 private:
  void BuildLayout();
  QWidget* BuildImageTab();
  QWidget* BuildTextTab();
  QWidget* BuildShapeTab();
  QWidget* BuildPolyLineTab();
  QWidget* BuildLineTab();
};

// The names of the polyline shape list, in order (one empty item follows).
extern const char* const kPolyLineShapeItems[36];

}  // namespace zz
