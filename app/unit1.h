// TForm1: the main window and the composition root. It builds the controls
// (names, captions and hints of the window's design) and wires them to the
// units that do the work: the property tabs and their binding table
// (property_tabs, property_panels), the layer, file and zoom commands, the
// status presenter and the refresh of status and thumbnails.
#pragma once

#include <QLabel>
#include <QMainWindow>
#include <QPushButton>
#include <QSlider>
#include <QTabWidget>
#include <QToolButton>

#include <functional>
#include <memory>

#include "app/file_commands.h"
#include "app/layer_commands.h"
#include "app/property_tabs.h"
#include "app/status_presenter.h"
#include "app/window_refresh.h"
#include "document/ie_exception.h"
#include "imageio/io.h"
#include "undo/proc.h"
#include "view/qt/thumbnail_widget.h"
#include "view/qt/view_widget.h"

namespace zz {

class TAutosave;
class TCommandRunner;
class TDocumentState;
class TProgress;
class TPropertyPanels;
class TZoomCommands;

class TForm1 : public QMainWindow {
  Q_OBJECT
 public:
  explicit TForm1(QWidget* parent = nullptr);
  ~TForm1() override;

  TZuzirIzView& View() { return ZuzirIzView1->View(); }
  const TZuzirIzView& View() const { return ZuzirIzView1->View(); }
  // Unsaved-changes tracking, autosave and the status-bar progress.
  TDocumentState& Document() { return *fDocument; }
  TAutosave& Autosave() { return *fAutosave; }
  TProgress& Progress() { return *fProgress; }
  // The units behind the controls.
  TFileCommands& Files() { return *fFiles; }
  TLayerCommands& LayerCommands() { return *fLayerCommands; }
  TPropertyTabs& PropertyTabs() { return *fPropertyTabs; }
  TStatusPresenter& Status() { return *fStatus; }
  TWindowRefresh& Refresh() { return *fRefresh; }

  // Shows a command's error; tests replace it (the default is a message box).
  std::function<void(const QString& Message)> fShowError;

  // --- controls (names as designed); the property tabs' controls are in
  // PropertyTabs(), the status bar's in Status().
  QTabWidget* PageControl1 = nullptr;
  QWidget* File1 = nullptr;
  QWidget* Layers1 = nullptr;
  QPushButton *Open1 = nullptr, *Save1 = nullptr, *SaveAs1 = nullptr, *Export1 = nullptr;
  QPushButton *Undo1 = nullptr, *Redo1 = nullptr, *Clear1 = nullptr;
  QPushButton *AddImageLayer1 = nullptr, *AddTextLayers1 = nullptr, *AddShapeLayer1 = nullptr,
              *AddPolyLineLayer1 = nullptr, *AddLineLayer1 = nullptr, *RemoveLayer1 = nullptr,
              *RemoveAllLayers1 = nullptr;
  QPushButton* Exit1 = nullptr;
  TZuzirIzMViewWidget* ZuzirIzMView1 = nullptr;
  TZuzirIzViewWidget* ZuzirIzView1 = nullptr;
  QSlider* TrackBarZoom1 = nullptr;
  QLabel* LabelZoom1 = nullptr;
  QToolButton* Fit1 = nullptr;
  QPushButton *Undo2 = nullptr, *Redo2 = nullptr, *Exit2 = nullptr;

 protected:
  void closeEvent(QCloseEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  bool eventFilter(QObject* Watched, QEvent* e) override;
  void dragEnterEvent(QDragEnterEvent* e) override;
  void dropEvent(QDropEvent* e) override;

 private:
  void BuildLayout();
  // The units, once the controls exist.
  void MakeUnits();
  void ConnectHandlers();
  void ConnectView();
  // Unsaved-changes tracking and the file commands, once the document is set up.
  void InstallDocumentServices();
  // Open, Save, Save As, Undo and Redo on the standard keys.
  void InstallShortcuts();
  // Start-up configuration of the document and the lists.
  void FormCreate();

  std::unique_ptr<TCommandRunner> fRunner;
  std::unique_ptr<TPropertyTabs> fPropertyTabs;
  std::unique_ptr<TStatusPresenter> fStatus;
  std::unique_ptr<TDocumentState> fDocument;
  std::unique_ptr<TProgress> fProgress;
  std::unique_ptr<TAutosave> fAutosave;
  std::unique_ptr<TWindowRefresh> fRefresh;
  std::unique_ptr<TPropertyPanels> fPropertyPanels;
  std::unique_ptr<TLayerCommands> fLayerCommands;
  std::unique_ptr<TZoomCommands> fZoom;
  std::unique_ptr<TFileCommands> fFiles;
};

}  // namespace zz
