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
#include <QTimer>
#include <QToolButton>

#include <array>

#include <functional>
#include <set>
#include <memory>
#include <string>

#include "app/color_box.h"
#include "app/status_panels.h"
#include "app/up_down_edit.h"
#include "document/ie_exception.h"
#include "document/layer_types.h"
#include "imageio/io.h"
#include "undo/proc.h"
#include "layers/shape_catalogue.h"
#include "view/qt/thumbnail_widget.h"
#include "view/qt/view_widget.h"

namespace zz {

class TAutosave;
class TDocumentState;
class TProgress;

class TForm1 : public QMainWindow {
  Q_OBJECT
 public:
  explicit TForm1(QWidget* parent = nullptr);
  ~TForm1() override;

  // Opens FILE as the Open command does (used for "zuziriz FILE"). A layered
  // document (".daz", ".ora") replaces the whole document and asks to save
  // unsaved changes first.
  void OpenFile(const QString& FileName);
  // Opens the first of Files; the others are reported as not opened.
  void OpenFiles(const QStringList& Files);
  // Files dropped on the window open as Open does; pictures dropped on the
  // view of a document with more than one layer become new image layers.
  void DropFiles(const QStringList& Files, bool OnView);
  // Offers the recovery files of runs that ended without closing (start-up).
  void OfferRecovery();

  // Unsaved-changes tracking, autosave and the status-bar progress.
  TDocumentState& Document() { return *fDocument; }
  TAutosave& Autosave() { return *fAutosave; }
  TProgress& Progress() { return *fProgress; }

  TZuzirIzView& View() { return ZuzirIzView1->View(); }
  const TZuzirIzView& View() const { return ZuzirIzView1->View(); }

  // Start-up configuration, run once by the constructor.
  void FormCreate();
  // Rewrites the caption, zoom label, status panels and Undo/Redo states.
  void StatusRefresh();
  // Rebuilds the thumbnail column from the document.
  void RefreshThumbnails();
  // After a change made outside a command's own refresh: the status and the
  // thumbnail of Layer (-1: the whole list) are refreshed once the current
  // burst of changes has settled.
  void ScheduleRefresh(int Layer);

  // --- commands (the handlers of the controls)
  void AddImageLayer1Click();
  void AddTextLayers1Click();
  void AddShapeLayer1Click();
  void AddPolyLineLayer1Click();
  void AddLineLayer1Click();
  void RemoveLayer1Click();
  void RemoveAllLayers1Click();
  void Clear1Click();
  void Undo1Click();
  void Redo1Click();
  void Open1Click();
  void Save1Click();
  void SaveAs1Click();
  // Writes the visible picture to a flat file; the document is unchanged.
  void Export1Click();
  void ExportTo(const std::string& FileName);
  void Exit1Click();
  void TrackBarZoom1Change();
  // A keyboard or accessibility step of the track bar: zoom to its position.
  void TrackBarZoom1Stepped();
  void Fit1Click();
  void Shape1Change();
  void PolyLineShape1Change();
  void ClearAllPoints1Click();
  void SimplifyPolygon1Click();
  void ApplyImageTab();
  void ApplyTextTab();
  void ApplyShapeTab();
  void ApplyPolyLineTab();
  void ApplyLineTab();
  // View and list events.
  // Key is a virtual key code; a handled Delete clears it.
  void ZuzirIzView1KeyDown(int32_t& Key, TShiftState Shift = 0);
  bool ZuzirIzView1SpecialKey(int32_t CharCode, TShiftState Shift);
  void ZuzirIzView1ViewChange();
  void ZuzirIzView1LayerNotify(int Layer, TIELayerEvent Event);
  void ZuzirIzView1LayerSelectionChange();
  void ZuzirIzMView1ImageSelect(int Idx);

  // Shows a command's error; tests replace it (the default is a message box).
  std::function<void(const QString& Message)> fShowError;
  // Tests replace the file dialogs (return an empty name to cancel).
  std::function<QString()> fOpenDialog;
  std::function<QString()> fSaveDialog;
  std::function<QString()> fExportDialog;

  static QString OpenFilter();
  static QString SaveFilter();
  static QString ExportFilter();
  // "Cannot open "x": reason" (without ": reason" when none is known).
  static std::string FailureText(const char* Verb, const std::string& FileName, const std::string& Reason);
  // The status bar's note about the last file command (empty hides it).
  void SetStatusNote(const QString& Note);
  QString StatusNote() const;
  static bool IsDAZName(const std::string& FileName);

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
  QPushButton *Open1 = nullptr, *Save1 = nullptr, *SaveAs1 = nullptr, *Export1 = nullptr;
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
  TZuzirIzMViewWidget* ZuzirIzMView1 = nullptr;
  TZuzirIzViewWidget* ZuzirIzView1 = nullptr;
  QWidget* Panel1 = nullptr;
  QSlider* TrackBarZoom1 = nullptr;
  QLabel* LabelZoom1 = nullptr;
  QToolButton* Fit1 = nullptr;
  QPushButton *Undo2 = nullptr, *Redo2 = nullptr, *Exit2 = nullptr;
  QLabel* Label24 = nullptr;
  QStatusBar* StatusBar1 = nullptr;
  TStatusPanels* StatusPanels1 = nullptr;
  std::array<QLabel*, 16> StatusPanels{};  // the panels of StatusPanels1
  QLabel* StatusNote1 = nullptr;

 protected:
  void closeEvent(QCloseEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  bool eventFilter(QObject* Watched, QEvent* e) override;
  void dragEnterEvent(QDragEnterEvent* e) override;
  void dropEvent(QDropEvent* e) override;

 private:
  void BuildLayout();
  QWidget* BuildImageTab();
  QWidget* BuildTextTab();
  QWidget* BuildShapeTab();
  QWidget* BuildPolyLineTab();
  QWidget* BuildLineTab();
  void ConnectHandlers();
  // Runs a handler; an error is shown in a message box, never ends the program.
  void Run(const std::function<void()>& Handler);
  int AddLayerCommon(TIELayerKind Kind, const char* CaptionText, int Width, int Height);
  bool RemoveCurrentLayer();
  // The view's cut and paste keys, recorded for Undo.
  void CutCurrentLayer();
  void PasteLayers();
  void SetUndoHints();
  void SaveTo(const std::string& FileName);
  // Why the last read or write of the document failed, if known.
  std::string IOFailureReason();
  // Save, or Save As without a file; whether the document was written.
  bool SaveForPrompt();
  // The services above, wired once the controls exist.
  void InstallDocumentServices();
  // Open, Save, Save As, Undo and Redo on the standard keys.
  void InstallShortcuts();
  // Mouse behaviour and current layer after a layered document was loaded.
  void AfterLayeredLoad();
  void AddImageLayerFromFile(const std::string& FileName);
  void FillImageTab();
  void FillTextTab();
  void FillShapeTab();
  void FillPolyLineTab();
  void FillLineTab();
  void ShowTabOfCurrentLayer(bool Fill, bool BackgroundShowsImageTab);
  TColor ShapePreviewColor() const;

  void DeferredRefresh();

  bool fFilling = false;
  QTimer* fRefreshTimer = nullptr;
  std::set<int> fDirtyLayers;
  bool fDirtyList = false;
  std::unique_ptr<TDocumentState> fDocument;
  std::unique_ptr<TAutosave> fAutosave;
  std::unique_ptr<TProgress> fProgress;
};

// The catalogue shape of an item of the polyline shape list (iesExplosion
// for the empty item or no selection).
TIEShape PolyLineShapeOfItem(int Item);
// 1024 -> "1,024" with the system's thousands separator.
QString ThousandsFormat(int64_t v);

// The names of the polyline shape list, in order (one empty item follows).
extern const char* const kPolyLineShapeItems[36];

}  // namespace zz
