// The main window: its controls, and the wiring of controls, view and units.
#include "app/unit1.h"

#include "app/autosave.h"
#include "app/command_runner.h"
#include "app/document_state.h"
#include "app/form_controls.h"
#include "app/progress.h"
#include "app/property_panels.h"
#include "app/zoom_commands.h"
#include "document/global_settings.h"
#include "imageio/editor_defaults.h"
#include "imageio/io.h"
#include "layers/canvas.h"
#include "undo/proc.h"

#include <QApplication>
#include <QComboBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QShortcut>
#include <QSlider>
#include <QStandardItemModel>
#include <QStyle>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

namespace zz {

// The order of the five steps matters. BuildLayout makes the widgets and fStatus, which MakeUnits
// passes to the units; ConnectHandlers dereferences those units; FormCreate sets up the blank
// document; InstallDocumentServices then wraps callbacks that ConnectHandlers has set and creates
// fFiles, which the shortcuts use.
TForm1::TForm1(QWidget* parent) : QMainWindow(parent) {
  setObjectName("Form1");
  setWindowTitle("ZuzirIz Native File Type With Layers And Undo");
  QFont f("Tahoma");
  f.setPixelSize(11);
  setFont(f);
  resize(1356, 557);
  fShowError = [this](const QString& m) { QMessageBox::critical(this, windowTitle(), m); };
  fRunner = std::make_unique<TCommandRunner>(fShowError);
  fRunner->fAfter = [this] {
    // fDocument stays null until InstallDocumentServices, so a command that runs before then skips
    // the refresh.
    if (fDocument) fDocument->Refresh();
  };
  BuildLayout();
  MakeUnits();
  ConnectHandlers();
  FormCreate();
  InstallDocumentServices();
  InstallShortcuts();
}

TForm1::~TForm1() {
  // The end of the window is a normal end: no work is left to recover.
  if (fAutosave) fAutosave->Remove();
}

// Builds three rows: the command tabs, the thumbnails beside the view, and the bottom strip. The
// widgets belong to their Qt parents, and the members are plain pointers to them. Signals are
// connected later, in ConnectHandlers, so the start values set here do not run the form's
// handlers.
void TForm1::BuildLayout() {
  auto* central = new QWidget(this);
  auto* vbox = new QVBoxLayout(central);
  vbox->setContentsMargins(0, 0, 0, 0);
  vbox->setSpacing(0);

  // Top: the command tabs with Exit at the right end of the strip.
  PageControl1 = new QTabWidget(central);
  PageControl1->setObjectName("PageControl1");
  PageControl1->setFixedHeight(57 + 24);
  // Page sets this pointer to the layout of the page it has just made, so the addWidget calls
  // after it fill that page until the next Page call.
  QHBoxLayout* row = nullptr;

  File1 = Page(row);
  File1->setObjectName("File1");
  Open1 = Button(File1, "Open1", "Open", "Open an image from a file");
  Save1 = Button(File1, "Save1", "Save", "Save the image to a file");
  SaveAs1 = Button(File1, "SaveAs1", "SaveAs...",
                   "Save the image with a new filename (Layers only saved with *.daz file type}");
  Export1 = Button(File1, "Export1", "Export...", "Export the visible picture to a file");
  row->addWidget(Open1);
  row->addWidget(Save1);
  row->addWidget(SaveAs1);
  row->addWidget(Export1);
  row->addStretch(1);
  PageControl1->addTab(File1, "File");

  QWidget* edit = Page(row);
  edit->setObjectName("Edit1");
  Undo1 = Button(edit, "Undo1", "Undo", "Undo the last edit");
  Redo1 = Button(edit, "Redo1", "Redo", "Redo the last undo");
  Clear1 = Button(edit, "Clear1", "Clear", "Clear all");
  row->addWidget(Undo1);
  row->addWidget(Redo1);
  row->addWidget(Clear1);
  row->addStretch(1);
  PageControl1->addTab(edit, "Edit");

  Layers1 = Page(row);
  Layers1->setObjectName("Layers1");
  AddImageLayer1 = Button(Layers1, "AddImageLayer1", "Add Image Layer", "Add image layer", 100);
  AddTextLayers1 = Button(Layers1, "AddTextLayers1", "Add Text Layer", "Add text layer", 100);
  AddShapeLayer1 = Button(Layers1, "AddShapeLayer1", "Add Shape Layer", "Add shape layer", 100);
  AddPolyLineLayer1 = Button(Layers1, "AddPolyLineLayer1", "Add PolyLine Layer", "Add polyLine layer", 110);
  AddLineLayer1 = Button(Layers1, "AddLineLayer1", "Add Line Layer", "Add line layer", 100);
  RemoveLayer1 = Button(Layers1, "RemoveLayer1", "Remove Layer", "Remove layer", 90);
  RemoveAllLayers1 = Button(Layers1, "RemoveAllLayers1", "Remove All Layers", "Remove all layers", 110);
  for (QPushButton* b : {AddImageLayer1, AddTextLayers1, AddShapeLayer1, AddPolyLineLayer1, AddLineLayer1,
                         RemoveLayer1, RemoveAllLayers1})
    row->addWidget(b);
  row->addStretch(1);
  PageControl1->addTab(Layers1, "Layers");

  // The colour callback looks up fPropertyPanels when it is called. That member is created later,
  // in MakeUnits, so the callback must not run before then.
  fPropertyTabs = std::make_unique<TPropertyTabs>(*PageControl1, [this] { return fPropertyPanels->ShapePreviewColor(); });

  Exit1 = Button(PageControl1, "Exit1", "Exit", "Exit to windows");
  Exit1->setProperty("Tag", 1);
  Exit1->setIcon(style()->standardIcon(QStyle::SP_DialogCloseButton));
  // As a corner widget the button sits in the tab strip itself and stays in view whichever page is
  // open.
  PageControl1->setCornerWidget(Exit1, Qt::TopRightCorner);
  vbox->addWidget(PageControl1);

  // Middle: the thumbnail column and the view.
  auto* middle = new QHBoxLayout;
  middle->setSpacing(0);
  auto* panel2 = new QWidget(central);
  panel2->setObjectName("Panel2");
  panel2->setFixedWidth(130);
  auto* left = new QVBoxLayout(panel2);
  left->setContentsMargins(0, 0, 0, 0);
  left->setSpacing(0);
  auto* header = new QHeaderView(Qt::Horizontal, panel2);
  header->setObjectName("HeaderControl1");
  // The header needs a model to have a caption; this one has one column and no rows.
  auto* headerModel = new QStandardItemModel(0, 1, header);
  headerModel->setHorizontalHeaderLabels({"Layers"});
  header->setModel(headerModel);
  header->setDefaultAlignment(Qt::AlignCenter);
  header->setSectionResizeMode(QHeaderView::Fixed);
  header->resizeSection(0, 125);
  QFont bold = header->font();
  bold.setBold(true);
  header->setFont(bold);
  left->addWidget(header);
  ZuzirIzMView1 = new TZuzirIzMViewWidget(panel2);
  ZuzirIzMView1->setObjectName("ZuzirIzMView1");
  ZuzirIzMView1->setAccessibleName("Layers");
  left->addWidget(ZuzirIzMView1, 1);
  middle->addWidget(panel2);
  ZuzirIzView1 = new TZuzirIzViewWidget(central);
  ZuzirIzView1->setObjectName("ZuzirIzView1");
  ZuzirIzView1->setAccessibleName("Document view");
  ZuzirIzView1->SetBaseCursor(crIECross);  // the thin cross-hair of the design
  middle->addWidget(ZuzirIzView1, 1);
  vbox->addLayout(middle, 1);

  // Bottom strip.
  auto* panel1 = new QWidget(central);
  panel1->setObjectName("Panel1");
  panel1->setFixedHeight(32);
  // Without the auto fill the white Window colour set below would not be painted.
  panel1->setAutoFillBackground(true);
  QPalette pal = panel1->palette();
  pal.setColor(QPalette::Window, Qt::white);
  panel1->setPalette(pal);
  auto* bottom = new QHBoxLayout(panel1);
  bottom->setContentsMargins(4, 2, 4, 2);
  TrackBarZoom1 = new QSlider(Qt::Horizontal, panel1);
  TrackBarZoom1->setObjectName("TrackBarZoom1");
  // The bar's value is the zoom in percent, so 100 is natural size and no conversion is needed
  // between bar and view.
  TrackBarZoom1->setRange(0, 500);
  TrackBarZoom1->setValue(100);
  TrackBarZoom1->setTickPosition(QSlider::NoTicks);
  TrackBarZoom1->setToolTip("Zoom");
  TrackBarZoom1->setFixedWidth(257);
  TrackBarZoom1->setAccessibleName("Zoom");
  LabelZoom1 = new QLabel("Zoom: 100%", panel1);
  LabelZoom1->setObjectName("LabelZoom1");
  Fit1 = new QToolButton(panel1);
  Fit1->setObjectName("Fit1");
  Fit1->setText("Fit");
  Fit1->setCheckable(true);
  Fit1->setChecked(true);
  Fit1->setToolTip("Toggle image fit and zoom");
  Undo2 = Button(panel1, "Undo2", "Undo", "Undo the last edit");
  Redo2 = Button(panel1, "Redo2", "Redo", "Redo the last undo");
  auto* note = new QLabel(
      "Note: To make a color transparent set the color to None. To hide a layers border set the "
      "border color to None ot set the border width to 0.",
      panel1);
  note->setObjectName("Label24");
  // The ignored width keeps this long text from setting a minimum width for the window; the note
  // is cut off when the strip is narrow.
  note->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  Exit2 = Button(panel1, "Exit2", "Exit", "Exit to windows");
  Exit2->setIcon(Exit1->icon());
  bottom->addWidget(TrackBarZoom1);
  bottom->addWidget(LabelZoom1);
  bottom->addWidget(Fit1);
  bottom->addWidget(Undo2);
  bottom->addWidget(Redo2);
  bottom->addWidget(note, 1);
  bottom->addWidget(Exit2);
  vbox->addWidget(panel1);
  setCentralWidget(central);

  // The presenter needs the view, the zoom label and both pairs of buttons, so it is made after
  // they are. Its constructor also installs the status bar in this window.
  fStatus = std::make_unique<TStatusPresenter>(*this, View(), TStatusTargets{LabelZoom1, {Undo1, Undo2}, {Redo1, Redo2}});
}

// Creates the units in order of need: fRefresh dereferences fStatus and fProgress, and
// fLayerCommands receives pointers to the property panels and fRefresh. The units hold references
// or plain pointers to one another while the form keeps the owners, so replacing one later would
// leave the others with the old address.
void TForm1::MakeUnits() {
  TZuzirIzView& v = View();
  fProgress = std::make_unique<TProgress>(*fStatus->StatusBar1, v);
  fAutosave = std::make_unique<TAutosave>(v);
  fRefresh = std::make_unique<TWindowRefresh>(v, *ZuzirIzMView1, *fStatus, *fProgress, *fRunner, nullptr);
  fPropertyPanels = std::make_unique<TPropertyPanels>(*fPropertyTabs, v, *PageControl1, *Layers1);
  // fRefresh is read through the form when a property changes, not copied here.
  fPropertyPanels->fOnChanged = [this](int Layer) { fRefresh->Schedule(Layer); };
  fLayerCommands = std::make_unique<TLayerCommands>(TLayerCommandsParts{
      this, &v, ZuzirIzMView1, fPropertyTabs.get(), fPropertyPanels.get(), fRefresh.get(), fStatus.get()});
  fZoom = std::make_unique<TZoomCommands>(v, *TrackBarZoom1, *Fit1, *fStatus);
}

// Shortcuts go through fRunner just as the buttons do, so a key and a click on the same command
// take the same path. The window context makes them work whichever child has the focus, apart from
// the keys that eventFilter gives to the view.
void TForm1::InstallShortcuts() {
  auto add = [this](QKeySequence::StandardKey Key, std::function<void()> h) {
    auto* s = new QShortcut(Key, this, nullptr, nullptr, Qt::WindowShortcut);
    // Some desktops bind no Save As key; Ctrl+Shift+S is the common one.
    if (s->keys().isEmpty() && Key == QKeySequence::SaveAs) s->setKey(QKeySequence("Ctrl+Shift+S"));
    connect(s, &QShortcut::activated, this, [this, h] { fRunner->Run(h); });
  };
  add(QKeySequence::Open, [this] { fFiles->Open1Click(); });
  add(QKeySequence::Save, [this] { fFiles->Save1Click(); });
  add(QKeySequence::SaveAs, [this] { fFiles->SaveAs1Click(); });
  add(QKeySequence::Undo, [this] { fLayerCommands->Undo1Click(); });
  add(QKeySequence::Redo, [this] { fLayerCommands->Redo1Click(); });
  // The view's own undo and redo keys reach the view (see eventFilter).
  ZuzirIzView1->installEventFilter(this);
}

namespace {

// The view's own undo and redo keys (view/layer_keys.cpp).
bool IsViewUndoKey(const QKeyEvent& k) {
  // The whole combination is compared, so Ctrl+Shift+Z does not match and is left to the window's
  // own shortcuts.
  const QKeyCombination c = k.keyCombination();
  return c == QKeyCombination(Qt::ControlModifier, Qt::Key_Z) || c == QKeyCombination(Qt::ControlModifier, Qt::Key_Y);
}

}  // namespace

bool TForm1::eventFilter(QObject* Watched, QEvent* e) {
  // With the view focused, Ctrl+Z and Ctrl+Y go to the view instead of the
  // window's shortcuts, so one press never undoes twice.
  if (Watched == ZuzirIzView1 && e->type() == QEvent::ShortcutOverride &&
      IsViewUndoKey(*static_cast<QKeyEvent*>(e))) {
    // Accepting a ShortcutOverride makes Qt deliver the press as an ordinary key event to the
    // focused widget instead of firing the shortcut.
    e->accept();
    return true;
  }
  return QMainWindow::eventFilter(Watched, e);
}

void TForm1::keyPressEvent(QKeyEvent* e) {
  // A view undo key the view left unhandled (layer keys off) arrives here.
  if (IsViewUndoKey(*e)) {
    // The test above lets two keys through, so a key other than Z is Y and means redo.
    const bool undo = e->key() == Qt::Key_Z;
    fRunner->Run([this, undo] { undo ? fLayerCommands->Undo1Click() : fLayerCommands->Redo1Click(); });
    e->accept();
    return;
  }
  QMainWindow::keyPressEvent(e);
}

// The Exit buttons call close(), so they pass through here as well. Ignoring the event keeps the
// window open, for instance when CanClose reports false.
void TForm1::closeEvent(QCloseEvent* e) {
  if (fFiles->CanClose()) e->accept();
  else e->ignore();
}

void TForm1::dragEnterEvent(QDragEnterEvent* e) {
  for (const QUrl& u : e->mimeData()->urls()) {
    // One local file among the dragged items is enough to accept; dropEvent sorts out the rest.
    if (u.isLocalFile()) {
      e->acceptProposedAction();
      return;
    }
  }
}

void TForm1::dropEvent(QDropEvent* e) {
  QStringList files;
  for (const QUrl& u : e->mimeData()->urls())
    if (u.isLocalFile()) files << u.toLocalFile();
  // A drop without local files, such as a web link, is left unaccepted and changes nothing.
  if (files.isEmpty()) return;
  e->acceptProposedAction();
  // The drop position is in window coordinates and has to be mapped to the view's before the test.
  // DropFiles gets the result, which tells a drop on the view from one elsewhere in the window.
  const QPoint at = ZuzirIzView1->mapFrom(this, e->position().toPoint());
  fFiles->DropFiles(files, ZuzirIzView1->rect().contains(at));
}

void TForm1::ConnectHandlers() {
  // Both lambdas copy h, so the handler lives as long as its connection. Passing it to fRunner
  // gives the buttons one common route for running a command.
  auto click = [this](QAbstractButton* b, std::function<void()> h) {
    connect(b, &QAbstractButton::clicked, this, [this, h] { fRunner->Run(h); });
  };
  // The handlers below keep this reference, so the object behind fLayerCommands must not be
  // replaced once they are connected. fFiles does not exist yet and is therefore reached through
  // the form at the time of the click.
  TLayerCommands& layers = *fLayerCommands;
  click(Open1, [this] { fFiles->Open1Click(); });
  click(Save1, [this] { fFiles->Save1Click(); });
  click(SaveAs1, [this] { fFiles->SaveAs1Click(); });
  click(Export1, [this] { fFiles->Export1Click(); });
  click(Undo1, [&layers] { layers.Undo1Click(); });
  click(Undo2, [&layers] { layers.Undo1Click(); });
  click(Redo1, [&layers] { layers.Redo1Click(); });
  click(Redo2, [&layers] { layers.Redo1Click(); });
  click(Clear1, [&layers] { layers.Clear1Click(); });
  click(AddImageLayer1, [&layers] { layers.AddImageLayer1Click(); });
  click(AddTextLayers1, [&layers] { layers.AddTextLayers1Click(); });
  click(AddShapeLayer1, [&layers] { layers.AddShapeLayer1Click(); });
  click(AddPolyLineLayer1, [&layers] { layers.AddPolyLineLayer1Click(); });
  click(AddLineLayer1, [&layers] { layers.AddLineLayer1Click(); });
  click(RemoveLayer1, [&layers] { layers.RemoveLayer1Click(); });
  click(RemoveAllLayers1, [&layers] { layers.RemoveAllLayers1Click(); });
  click(Exit1, [this] { close(); });
  click(Exit2, [this] { close(); });
  // Toggles act on toggled, so an accessibility toggle works like a click.
  TZoomCommands& zoom = *fZoom;
  // A setChecked call from code also emits toggled, so it runs Fit1Click unless signals are
  // blocked.
  connect(Fit1, &QToolButton::toggled, this, [this, &zoom](bool) { fRunner->Run([&zoom] { zoom.Fit1Click(); }); });
  connect(TrackBarZoom1, &QSlider::valueChanged, this,
          [this, &zoom](int) { fRunner->Run([&zoom] { zoom.TrackBarZoom1Change(); }); });
  // Keyboard and accessibility steps set the zoom to the bar's new position
  // (the pointer rule above serves the mouse; program changes are ignored).
  connect(TrackBarZoom1, &QSlider::actionTriggered, this, [this, &zoom](int action) {
    // A drag is left to the valueChanged handler; what passes here are steps such as arrow and
    // page keys.
    if (action == QAbstractSlider::SliderMove || TrackBarZoom1->isSliderDown()) return;
    // Qt emits actionTriggered before value() has taken the new position. The zero timer waits for
    // the event loop, by which time TrackBarZoom1Stepped can read the updated value.
    QTimer::singleShot(0, this, [this, &zoom] { fRunner->Run([&zoom] { zoom.TrackBarZoom1Stepped(); }); });
  });
  fPropertyPanels->Connect(*this, *fRunner);
  ConnectView();
}

// The view has one slot per callback, and an assignment replaces what was there.
// InstallDocumentServices later wraps the layer notification set here, so running this method
// again afterwards would drop that wrapper and its document refresh.
void TForm1::ConnectView() {
  TZuzirIzView& v = View();
  TLayerCommands& layers = *fLayerCommands;
  v.fOnViewChange = [this](TZuzirIzView*, int32_t) { fZoom->ZuzirIzView1ViewChange(); };
  v.fOnLayerNotify = [&layers](TIELayerStack*, int32_t l, TIELayerEvent e) { layers.ZuzirIzView1LayerNotify(l, e); };
  v.fOnLayerSelectionChange = [&layers](TIELayerStack*) { layers.ZuzirIzView1LayerSelectionChange(); };
  v.fOnNewLayer = [](TIELayerStack*, int32_t, TIELayerKind) {};
  // The view's own undo keys bypass the buttons: refresh once the step is done.
  v.Proc().fOnUndoRedo = [this](TZuzirIzProc*, bool, TIEUndoSource, TIEUndoSnapshot*, int32_t, bool&) {
    QTimer::singleShot(0, this, [this] {
      // Refresh does not write the hints, so both calls are needed after an undo or redo.
      fStatus->RefreshUndoHints();
      fStatus->Refresh();
    });
  };
  v.fOnDrawLayerBox = [](TZuzirIzView* view, TIECanvas& c, int32_t idx) {
    // A green one-pixel box just outside the layer.
    const TRect r = view->Layers(idx)->ClientAreaBox();
    // A fresh pen drops whatever settings earlier drawing left on the canvas.
    c.Pen() = TIECanvasPen{};
    c.Pen().Color = clGreen;
    c.Pen().Width = 1;
    c.Brush().Clear = true;
    // A layer box from 10,10 to 50,40 gives a rectangle from 9,9 to 51,41.
    c.Rectangle(r.Left - 1, r.Top - 1, r.Right + 1, r.Bottom + 1);
  };
  v.fOnKeyDown = [this, &layers](TZuzirIzView*, int32_t& Key, TShiftState Shift) {
    // Key is captured by reference so that the handler can change it for the view. Run has to
    // finish the call before it returns, since the references end with this callback; the same
    // holds for Handled below.
    fRunner->Run([&] { layers.ZuzirIzView1KeyDown(Key, Shift); });
  };
  v.fOnSpecialKey = [this, &layers](TZuzirIzView*, int32_t CharCode, TShiftState Shift, bool& Handled) {
    fRunner->Run([&] { Handled = layers.ZuzirIzView1SpecialKey(CharCode, Shift); });
  };
  ZuzirIzView1->fOnError = [this](const QString& m) { fShowError(m); };
  ZuzirIzMView1->fOnImageSelect = [this, &layers](int idx) {
    fRunner->Run([&layers, idx] { layers.ZuzirIzMView1ImageSelect(idx); });
  };
}

// Fills the two lists, sets the view's options and makes the blank start document. The handlers
// are already connected at this point, which is why the lists are filled with their signals
// blocked.
void TForm1::FormCreate() {
  TZuzirIzView& v = View();
  PageControl1->setCurrentWidget(File1);
  QComboBox* shapes = fPropertyTabs->Shape1;
  {
    // Clearing and filling a combo box changes its current index, and without the blocker that
    // would look like a choice by the user.
    const QSignalBlocker block(shapes);
    shapes->clear();
    // Items are added in the order of the enum values, so an item's index is its TIEShape value.
    // Sorting or skipping entries would break that match.
    for (int i = 0; i < kShapeCount; ++i)
      shapes->addItem(QString::fromStdString(ShapeDisplayName(static_cast<TIEShape>(i))));
    shapes->setCurrentIndex(37);
  }
  ZuzirIzView1->EnableGestures(true, true);
  v.SetChessboardStyle(8, bsSolid, clNone, clNone);
  v.SetBackgroundStyle(iebsChessboard);
  IEApplyEditorDefaults(v.IO().Params());
  v.SetLayersGripStyle(clBlack, 0x00FF00, bsSolid, 5, iesEllipse, iesEllipse);
  v.SetLayersDrawBox(true);
  // Per-layer caches keep repaints at display speed with many layers; the
  // pictures are the same as rendering every layer afresh (tested).
  v.SetLayersCaching(-1);
  // The bit is added to the options already set, while the layer options further down lose a
  // single bit; the others keep their defaults in both cases.
  v.SetSelectionOptions(v.SelectionOptions() | SO(iesoSelectTranspLayers));
  v.CurrentLayer()->SetSelectable(false);
  // With this name set, the Layer Name panel shows "Background" instead of a numbered substitute.
  v.CurrentLayer()->SetName("Background");
  IEGlobalSettings().DefaultLayerText = "Double-click to edit text";
  v.Proc().SetAutoUndo(false);
  v.Proc().SetUndoLimit(99);
  v.SetLayerOptions(v.LayerOptions() & ~LO(loAllowMultiSelect));
  v.SetMouseInteractGeneral(MI(miZoom) | MI(miScroll));
  v.IEBitmap()->Allocate(1024, 768, TColor(0xFFFFFF), 255);
  // A blank new document is not a modified one (the status bar shows nothing).
  v.IEBitmap()->SetModified(false);
  // The size panels read these parameters and not the bitmap, so the new size is copied over: the
  // width then shows as 1,024 where the system separator is a comma.
  v.IO().Params().Width = v.IEBitmap()->Width();
  v.IO().Params().Height = v.IEBitmap()->Height();
  ZuzirIzMView1->Model().SetModernStyling(false, 0, 0, true, false);
  QComboBox* fonts = fPropertyTabs->TextLayerTextFont1;
  {
    const QSignalBlocker block(fonts);
    fonts->clear();
    fonts->addItems(QFontDatabase::families());
    // The match ignores case. Without Arial on the system findText gives -1, and the box starts
    // with no font selected.
    fonts->setCurrentIndex(fonts->findText("Arial", Qt::MatchFixedString));
  }
  // Runs last so that the first texts show the settings made above.
  fStatus->Refresh();
}

// Adds document tracking on top of the callbacks already in place. It runs after FormCreate, so
// setting up the blank document does not pass through the wrappers below. It must run once: a
// second call would wrap the wrappers and refresh twice for one change.
void TForm1::InstallDocumentServices() {
  TZuzirIzView& v = View();
  fDocument = std::make_unique<TDocumentState>(*this, v);
  // The file commands take plain pointers to nearly every other unit, so those have to exist by
  // now.
  fFiles = std::make_unique<TFileCommands>(TFileCommandsParts{this, ZuzirIzView1, fDocument.get(), fAutosave.get(),
                                                              fProgress.get(), fStatus.get(), fRefresh.get(),
                                                              fLayerCommands.get(), fRunner.get()});
  // The stack's notifications and the undo history tell about changes made
  // outside the commands (mouse moves and resizes, the view's own keys).
  auto notify = std::move(v.fOnLayerNotify);
  v.fOnLayerNotify = [this, notify](TIELayerStack* s, int32_t l, TIELayerEvent e) {
    if (notify) notify(s, l, e);
    fDocument->Refresh();
  };
  auto imageChange = std::move(v.fOnImageChange);
  v.fOnImageChange = [this, imageChange](TIELayerStack* s) {
    // ConnectView sets no handler for this event or for saved undo steps, so the old one may be
    // empty and is tested before the call.
    if (imageChange) imageChange(s);
    fDocument->Refresh();
  };
  auto saveUndo = std::move(v.Proc().fOnSaveUndo);
  v.Proc().fOnSaveUndo = [this, saveUndo](TZuzirIzProc* p, TIEUndoSource src) {
    if (saveUndo) saveUndo(p, src);
    // Saving an undo step is taken as the sign of an edit, so the document is marked modified here
    // and not merely refreshed.
    fDocument->MarkModified();
  };
  // The start-up document is not the user's work.
  fDocument->MarkSaved();
  // Drops are enabled once fFiles exists, because dropEvent hands the files to it.
  setAcceptDrops(true);
}

}  // namespace zz
