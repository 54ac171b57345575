#include "app/unit1.h"
#include "app/shape_list_delegate.h"

#include "app/autosave.h"
#include "app/document_state.h"
#include "app/progress.h"
#include "document/global_settings.h"
#include "imageio/editor_defaults.h"
#include "layers/canvas.h"

#include <QApplication>
#include <QFontDatabase>
#include <QMessageBox>
#include <QTimer>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QScrollArea>
#include <QShortcut>
#include <QStandardItemModel>
#include <QVBoxLayout>

namespace zz {

const char* const kPolyLineShapeItems[36] = {
    "Rectangle", "RoundRect", "Triangle", "Corner", "Diamond", "Star5", "Star6", "ArrowLeft",
    "ArrowRight", "ArrowUp", "ArrowDown", "FatArrowUp", "FatArrowLeft", "FatArrowRight",
    "FatArrowDown", "ArrowLeftRight", "ArrowUpDown", "ArrowNW", "ArrowNE", "ArrowSW", "ArrowSE",
    "ShootingArrowNW", "ShootingArrowNE", "ShootingArrowSW", "ShootingArrowSE", "LightningLeft",
    "LightningRight", "Explosion", "Cross", "Shield", "Badge", "NamePlate", "Pentagon", "Hexagon",
    "Heptagon", "Octagon"};

namespace {

QPushButton* Button(QWidget* parent, const char* name, const char* caption, const char* hint, int width = 75) {
  auto* b = new QPushButton(QString::fromUtf8(caption), parent);
  b->setObjectName(name);
  b->setToolTip(QString::fromUtf8(hint));
  b->setFixedSize(width, 25);
  return b;
}

QLabel* Label(QWidget* parent, const char* text) { return new QLabel(QString::fromUtf8(text), parent); }

TColorBox* ColorBox(QWidget* parent, const char* name, const char* hint, bool withNone, TColor initial) {
  auto* c = new TColorBox(withNone, parent);
  c->setObjectName(name);
  c->setToolTip(QString::fromUtf8(hint));
  c->SetSelected(initial);
  return c;
}

// A tab page with one row of controls at its top. The row scrolls sideways
// when the window is narrower than it, so no tab sets the window's width.
QWidget* Page(QHBoxLayout*& row) {
  auto* page = new QWidget;
  auto* outer = new QVBoxLayout(page);
  outer->setContentsMargins(0, 0, 0, 0);
  auto* scroll = new QScrollArea(page);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->viewport()->setAutoFillBackground(false);
  auto* inner = new QWidget;
  auto* v = new QVBoxLayout(inner);
  v->setContentsMargins(4, 4, 4, 0);
  row = new QHBoxLayout;
  row->setSpacing(4);
  v->addLayout(row);
  v->addStretch(1);
  scroll->setWidget(inner);
  inner->setAutoFillBackground(false);
  outer->addWidget(scroll);
  return page;
}

// Controls without a caption take the text of the label before them as their
// accessible name (and the label as buddy), so assistive tools can name them.
void NameByLabels(QHBoxLayout* row) {
  QLabel* pending = nullptr;
  for (int i = 0; i < row->count(); ++i) {
    QWidget* w = row->itemAt(i)->widget();
    if (!w) continue;
    if (auto* label = qobject_cast<QLabel*>(w)) {
      pending = label;
      continue;
    }
    if (!pending) continue;
    if (auto* ud = qobject_cast<TUpDownEdit*>(w)) {
      pending->setBuddy(ud->Edit());
      ud->Edit()->setAccessibleName(pending->text());
      ud->UpDown()->setAccessibleName(pending->text());
    } else if (!qobject_cast<QAbstractButton*>(w)) {
      pending->setBuddy(w);
      w->setAccessibleName(pending->text());
    }
    pending = nullptr;
  }
}

// Thumbnails follow a drag or a burst of edits at this pace.
constexpr int kRefreshDelayMs = 60;

}  // namespace

TForm1::TForm1(QWidget* parent) : QMainWindow(parent) {
  setObjectName("Form1");
  setWindowTitle("ZuzirIz Native File Type With Layers And Undo");
  QFont f("Tahoma");
  f.setPixelSize(11);
  setFont(f);
  resize(1356, 557);
  fShowError = [this](const QString& m) { QMessageBox::critical(this, windowTitle(), m); };
  fRefreshTimer = new QTimer(this);
  fRefreshTimer->setSingleShot(true);
  fRefreshTimer->setInterval(kRefreshDelayMs);
  connect(fRefreshTimer, &QTimer::timeout, this, [this] { Run([this] { DeferredRefresh(); }); });
  BuildLayout();
  ConnectHandlers();
  FormCreate();
  InstallDocumentServices();
  InstallShortcuts();
}

TForm1::~TForm1() {
  // The end of the window is a normal end: no work is left to recover.
  if (fAutosave) fAutosave->Remove();
}

void TForm1::BuildLayout() {
  auto* central = new QWidget(this);
  auto* vbox = new QVBoxLayout(central);
  vbox->setContentsMargins(0, 0, 0, 0);
  vbox->setSpacing(0);

  // Top: the command tabs with Exit at the right end of the strip.
  PageControl1 = new QTabWidget(central);
  PageControl1->setObjectName("PageControl1");
  PageControl1->setFixedHeight(57 + 24);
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

  Edit1 = Page(row);
  Edit1->setObjectName("Edit1");
  Undo1 = Button(Edit1, "Undo1", "Undo", "Undo the last edit");
  Redo1 = Button(Edit1, "Redo1", "Redo", "Redo the last undo");
  Clear1 = Button(Edit1, "Clear1", "Clear", "Clear all");
  row->addWidget(Undo1);
  row->addWidget(Redo1);
  row->addWidget(Clear1);
  row->addStretch(1);
  PageControl1->addTab(Edit1, "Edit");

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

  ImageLayerProperties1 = BuildImageTab();
  PageControl1->addTab(ImageLayerProperties1, "Image Layer Properties");
  TextLayerProperties1 = BuildTextTab();
  PageControl1->addTab(TextLayerProperties1, "Text Layer Properties");
  ShapeLayerProperties1 = BuildShapeTab();
  PageControl1->addTab(ShapeLayerProperties1, "Shape Layer Properties");
  PolyLineLayerProperties1 = BuildPolyLineTab();
  PageControl1->addTab(PolyLineLayerProperties1, "PolyLine Layer Properties");
  LineLayerProperties1 = BuildLineTab();
  PageControl1->addTab(LineLayerProperties1, "Line Layer Properties");

  Exit1 = Button(PageControl1, "Exit1", "Exit", "Exit to windows");
  Exit1->setProperty("Tag", 1);
  Exit1->setIcon(style()->standardIcon(QStyle::SP_DialogCloseButton));
  PageControl1->setCornerWidget(Exit1, Qt::TopRightCorner);
  vbox->addWidget(PageControl1);

  // Middle: the thumbnail column and the view.
  auto* middle = new QHBoxLayout;
  middle->setSpacing(0);
  Panel2 = new QWidget(central);
  Panel2->setObjectName("Panel2");
  Panel2->setFixedWidth(130);
  auto* left = new QVBoxLayout(Panel2);
  left->setContentsMargins(0, 0, 0, 0);
  left->setSpacing(0);
  HeaderControl1 = new QHeaderView(Qt::Horizontal, Panel2);
  HeaderControl1->setObjectName("HeaderControl1");
  auto* headerModel = new QStandardItemModel(0, 1, HeaderControl1);
  headerModel->setHorizontalHeaderLabels({"Layers"});
  HeaderControl1->setModel(headerModel);
  HeaderControl1->setDefaultAlignment(Qt::AlignCenter);
  HeaderControl1->setSectionResizeMode(QHeaderView::Fixed);
  HeaderControl1->resizeSection(0, 125);
  QFont bold = HeaderControl1->font();
  bold.setBold(true);
  HeaderControl1->setFont(bold);
  left->addWidget(HeaderControl1);
  ZuzirIzMView1 = new TZuzirIzMViewWidget(Panel2);
  ZuzirIzMView1->setObjectName("ZuzirIzMView1");
  ZuzirIzMView1->setAccessibleName("Layers");
  left->addWidget(ZuzirIzMView1, 1);
  middle->addWidget(Panel2);
  ZuzirIzView1 = new TZuzirIzViewWidget(central);
  ZuzirIzView1->setObjectName("ZuzirIzView1");
  ZuzirIzView1->setAccessibleName("Document view");
  ZuzirIzView1->SetBaseCursor(crIECross);  // the thin cross-hair of the design
  middle->addWidget(ZuzirIzView1, 1);
  vbox->addLayout(middle, 1);

  // Bottom strip.
  Panel1 = new QWidget(central);
  Panel1->setObjectName("Panel1");
  Panel1->setFixedHeight(32);
  Panel1->setAutoFillBackground(true);
  QPalette pal = Panel1->palette();
  pal.setColor(QPalette::Window, Qt::white);
  Panel1->setPalette(pal);
  auto* bottom = new QHBoxLayout(Panel1);
  bottom->setContentsMargins(4, 2, 4, 2);
  TrackBarZoom1 = new QSlider(Qt::Horizontal, Panel1);
  TrackBarZoom1->setObjectName("TrackBarZoom1");
  TrackBarZoom1->setRange(0, 500);
  TrackBarZoom1->setValue(100);
  TrackBarZoom1->setTickPosition(QSlider::NoTicks);
  TrackBarZoom1->setToolTip("Zoom");
  TrackBarZoom1->setFixedWidth(257);
  TrackBarZoom1->setAccessibleName("Zoom");
  LabelZoom1 = new QLabel("Zoom: 100%", Panel1);
  LabelZoom1->setObjectName("LabelZoom1");
  Fit1 = new QToolButton(Panel1);
  Fit1->setObjectName("Fit1");
  Fit1->setText("Fit");
  Fit1->setCheckable(true);
  Fit1->setChecked(true);
  Fit1->setToolTip("Toggle image fit and zoom");
  Undo2 = Button(Panel1, "Undo2", "Undo", "Undo the last edit");
  Redo2 = Button(Panel1, "Redo2", "Redo", "Redo the last undo");
  Label24 = new QLabel(
      "Note: To make a color transparent set the color to None. To hide a layers border set the "
      "border color to None ot set the border width to 0.",
      Panel1);
  Label24->setObjectName("Label24");
  Label24->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  Exit2 = Button(Panel1, "Exit2", "Exit", "Exit to windows");
  Exit2->setIcon(Exit1->icon());
  bottom->addWidget(TrackBarZoom1);
  bottom->addWidget(LabelZoom1);
  bottom->addWidget(Fit1);
  bottom->addWidget(Undo2);
  bottom->addWidget(Redo2);
  bottom->addWidget(Label24, 1);
  bottom->addWidget(Exit2);
  vbox->addWidget(Panel1);
  setCentralWidget(central);

  // Status bar: the 16 panels, then the note of the last file command.
  StatusBar1 = new QStatusBar(this);
  StatusBar1->setObjectName("StatusBar1");
  StatusBar1->setSizeGripEnabled(false);
  StatusPanels1 = new TStatusPanels(StatusBar1);
  StatusPanels1->setObjectName("StatusPanels1");
  for (int i = 0; i < TStatusPanels::kCount; ++i) StatusPanels[static_cast<size_t>(i)] = StatusPanels1->Panel(i);
  StatusBar1->addWidget(StatusPanels1, 1);
  StatusNote1 = new QLabel(StatusBar1);
  StatusNote1->setObjectName("StatusNote1");
  StatusNote1->setFixedWidth(0);
  StatusNote1->hide();
  StatusBar1->addPermanentWidget(StatusNote1, 0);
  setStatusBar(StatusBar1);
}

QWidget* TForm1::BuildImageTab() {
  QHBoxLayout* row = nullptr;
  QWidget* page = Page(row);
  page->setObjectName("ImageLayerProperties1");
  row->addWidget(Label(page, "Border"));
  ImageLayerBorderColorBox1 = ColorBox(page, "ImageLayerBorderColorBox1", "Image layer border color", true, clNone);
  row->addWidget(ImageLayerBorderColorBox1);
  row->addWidget(Label(page, "Border Width"));
  ImageLayerBorderWidth = new TUpDownEdit("ImageLayerBorderWidth2", "ImageLayerBorderWidth1", 0, 100, 1, 1, page);
  ImageLayerBorderWidth->Edit()->setToolTip("Image layer border width");
  ImageLayerBorderWidth->UpDown()->setToolTip("Border width");
  row->addWidget(ImageLayerBorderWidth);
  row->addStretch(1);
  NameByLabels(row);
  return page;
}

QWidget* TForm1::BuildTextTab() {
  QHBoxLayout* row = nullptr;
  QWidget* page = Page(row);
  page->setObjectName("TextLayerProperties1");
  row->addWidget(Label(page, "Border"));
  TextLayerBorderColor1 = ColorBox(page, "TextLayerBorderColor1", "Text layer border color", true, clNone);
  row->addWidget(TextLayerBorderColor1);
  row->addWidget(Label(page, "Fill"));
  TextLayerFillColor1 = ColorBox(page, "TextLayerFillColor1", "Text layer fill color", true, clNone);
  row->addWidget(TextLayerFillColor1);
  row->addWidget(Label(page, "Gradient Fill"));
  TextLayerGradientColor1 = ColorBox(page, "TextLayerGradientColor1", "Text layer gradient fill color", true, clNone);
  row->addWidget(TextLayerGradientColor1);
  row->addWidget(Label(page, "Font"));
  TextLayerTextFont1 = new QComboBox(page);
  TextLayerTextFont1->setObjectName("TextLayerTextFont1");
  TextLayerTextFont1->setEditable(false);
  TextLayerTextFont1->setMaxVisibleItems(16);
  TextLayerTextFont1->setToolTip("Text layer text font name");
  row->addWidget(TextLayerTextFont1);
  row->addWidget(Label(page, "Size"));
  TextFontSize = new TUpDownEdit("TextLayerFontSize1", "TextFontSize1", 10, 200, 10, 60, page);
  TextFontSize->Edit()->setToolTip("Text layer text font size");
  row->addWidget(TextFontSize);
  row->addWidget(Label(page, "Color"));
  TextLayerFontColor1 = ColorBox(page, "TextLayerFontColor1", "Text layer text font color", false, clBlack);
  row->addWidget(TextLayerFontColor1);
  row->addWidget(Label(page, "Border Width"));
  TextBorderWidth = new TUpDownEdit("TextLayerBorderWidth1", "TextWidth1", 0, 100, 1, 1, page);
  TextBorderWidth->Edit()->setToolTip("Text layer border width");
  row->addWidget(TextBorderWidth);
  TextLayerAutoSize1 = new QCheckBox("Auto Size", page);
  TextLayerAutoSize1->setObjectName("TextLayerAutoSize1");
  TextLayerAutoSize1->setToolTip("Auto size text frame to text");
  TextLayerAutoSize1->setChecked(true);
  row->addWidget(TextLayerAutoSize1);
  row->addStretch(1);
  NameByLabels(row);
  return page;
}

QWidget* TForm1::BuildShapeTab() {
  QHBoxLayout* row = nullptr;
  QWidget* page = Page(row);
  page->setObjectName("ShapeLayerProperties1");
  row->addWidget(Label(page, "Shape"));
  Shape1 = new QComboBox(page);
  Shape1->setObjectName("Shape1");
  Shape1->setToolTip("Shape layer style");
  Shape1->addItem("Filled at runtime...");
  Shape1->setMinimumWidth(180);
  InstallShapeListDelegate(Shape1, [this] { return ShapePreviewColor(); });
  row->addWidget(Shape1);
  row->addWidget(Label(page, "Border"));
  ShapeLayerBorderColor1 = ColorBox(page, "ShapeLayerBorderColor1", "Shape layer border color", true, clNone);
  row->addWidget(ShapeLayerBorderColor1);
  row->addWidget(Label(page, "Fill"));
  ShapeLayerFillColor1 = ColorBox(page, "ShapeLayerFillColor1", "Shape layer fill color", true, clGreen);
  row->addWidget(ShapeLayerFillColor1);
  row->addWidget(Label(page, "Gradient Fill"));
  ShapeLayerGradientColor1 = ColorBox(page, "ShapeLayerGradientColor1", "Shape layer gradient fill color", true, clNone);
  row->addWidget(ShapeLayerGradientColor1);
  row->addWidget(Label(page, "Border Width"));
  ShapeBorderWidth = new TUpDownEdit("ShapeLayerBorderWidth1", "ShapeLayerWidth1", 0, 100, 1, 1, page);
  ShapeBorderWidth->Edit()->setToolTip("Shape layer border width");
  ShapeBorderWidth->UpDown()->setToolTip("Border width");
  row->addWidget(ShapeBorderWidth);
  row->addStretch(1);
  NameByLabels(row);
  return page;
}

QWidget* TForm1::BuildPolyLineTab() {
  QHBoxLayout* row = nullptr;
  QWidget* page = Page(row);
  page->setObjectName("PolyLineLayerProperties1");
  row->addWidget(Label(page, "Border"));
  PolyLineLayerBorderColor1 = ColorBox(page, "PolyLineLayerBorderColor1", "Polyline layer border color", true, clNone);
  row->addWidget(PolyLineLayerBorderColor1);
  row->addWidget(Label(page, "Fill"));
  PolyLineLayerFillColor1 = ColorBox(page, "PolyLineLayerFillColor1", "Polyline layer fill color", true, clGreen);
  row->addWidget(PolyLineLayerFillColor1);
  row->addWidget(Label(page, "Gradient Fill"));
  PolyLineLayerGradientColor1 =
      ColorBox(page, "PolyLineLayerGradientColor1", "Polyline layer gradient fill color", true, clNone);
  row->addWidget(PolyLineLayerGradientColor1);
  row->addWidget(Label(page, "Border Width"));
  PolyLineBorderWidth = new TUpDownEdit("PolyLineLayerBorderWidth2", "PolyLineLayerBorderWidth1", 0, 100, 1, 1, page);
  PolyLineBorderWidth->Edit()->setToolTip("Polyline layer border width");
  row->addWidget(PolyLineBorderWidth);
  chkPolylineClosed = new QCheckBox("Polyline Closed", page);
  chkPolylineClosed->setObjectName("chkPolylineClosed");
  row->addWidget(chkPolylineClosed);
  row->addWidget(Label(page, "PolyLine Shape"));
  PolyLineShape1 = new QComboBox(page);
  PolyLineShape1->setObjectName("PolyLineShape1");
  PolyLineShape1->setToolTip("PolyLine Shape");
  for (const char* item : kPolyLineShapeItems) PolyLineShape1->addItem(item);
  PolyLineShape1->addItem("");
  PolyLineShape1->setCurrentIndex(5);
  row->addWidget(PolyLineShape1);
  ClearAllPoints1 = Button(page, "ClearAllPoints1", "Clear All Points", "Clear all polyline points", 100);
  SimplifyPolygon1 = Button(page, "SimplifyPolygon1", "Simplify Polygon", "Simplify polyline layer", 100);
  row->addWidget(ClearAllPoints1);
  row->addWidget(SimplifyPolygon1);
  row->addStretch(1);
  NameByLabels(row);
  return page;
}

QWidget* TForm1::BuildLineTab() {
  QHBoxLayout* row = nullptr;
  QWidget* page = Page(row);
  page->setObjectName("LineLayerProperties1");
  row->addWidget(Label(page, "Border"));
  LineLayerBorderColor1 = ColorBox(page, "LineLayerBorderColor1", "Line layer border color", true, clGreen);
  row->addWidget(LineLayerBorderColor1);
  row->addWidget(Label(page, "Fill"));
  LineLayerFillColor1 = ColorBox(page, "LineLayerFillColor1", "Line layer fill color", true, clBlue);
  row->addWidget(LineLayerFillColor1);
  row->addWidget(Label(page, "Gradient Fill"));
  LineLayerGradientFillColor1 =
      ColorBox(page, "LineLayerGradientFillColor1", "Line layer gradient fill color", true, clNone);
  row->addWidget(LineLayerGradientFillColor1);
  row->addWidget(Label(page, "Line Width"));
  LineBorderWidth = new TUpDownEdit("LineLayerBorderWidth2", "LineLayerBorderWidth1", 0, 100, 1, 5, page);
  LineBorderWidth->Edit()->setToolTip("Line layer width");
  LineBorderWidth->UpDown()->setToolTip("Text layer border width");
  row->addWidget(LineBorderWidth);
  row->addStretch(1);
  NameByLabels(row);
  return page;
}

void TForm1::Run(const std::function<void()>& Handler) {
  try {
    Handler();
  } catch (const std::exception& e) {
    fShowError(QString::fromUtf8(e.what()));
  } catch (...) {
    fShowError(QStringLiteral("Unexpected error"));
  }
  if (fDocument) fDocument->Refresh();
}

void TForm1::InstallShortcuts() {
  auto add = [this](QKeySequence::StandardKey Key, void (TForm1::*h)()) {
    auto* s = new QShortcut(Key, this, nullptr, nullptr, Qt::WindowShortcut);
    // Some desktops bind no Save As key; Ctrl+Shift+S is the common one.
    if (s->keys().isEmpty() && Key == QKeySequence::SaveAs) s->setKey(QKeySequence("Ctrl+Shift+S"));
    connect(s, &QShortcut::activated, this, [this, h] { Run([this, h] { (this->*h)(); }); });
  };
  add(QKeySequence::Open, &TForm1::Open1Click);
  add(QKeySequence::Save, &TForm1::Save1Click);
  add(QKeySequence::SaveAs, &TForm1::SaveAs1Click);
  add(QKeySequence::Undo, &TForm1::Undo1Click);
  add(QKeySequence::Redo, &TForm1::Redo1Click);
  // The view's own undo and redo keys reach the view (see eventFilter).
  ZuzirIzView1->installEventFilter(this);
}

namespace {

// The view's own undo and redo keys (view/layer_keys.cpp).
bool IsViewUndoKey(const QKeyEvent& k) {
  const QKeyCombination c = k.keyCombination();
  return c == QKeyCombination(Qt::ControlModifier, Qt::Key_Z) || c == QKeyCombination(Qt::ControlModifier, Qt::Key_Y);
}

}  // namespace

bool TForm1::eventFilter(QObject* Watched, QEvent* e) {
  // With the view focused, Ctrl+Z and Ctrl+Y go to the view instead of the
  // window's shortcuts, so one press never undoes twice.
  if (Watched == ZuzirIzView1 && e->type() == QEvent::ShortcutOverride &&
      IsViewUndoKey(*static_cast<QKeyEvent*>(e))) {
    e->accept();
    return true;
  }
  return QMainWindow::eventFilter(Watched, e);
}

void TForm1::keyPressEvent(QKeyEvent* e) {
  // A view undo key the view left unhandled (layer keys off) arrives here.
  if (IsViewUndoKey(*e)) {
    const bool undo = e->key() == Qt::Key_Z;
    Run([this, undo] { undo ? Undo1Click() : Redo1Click(); });
    e->accept();
    return;
  }
  QMainWindow::keyPressEvent(e);
}

void TForm1::ConnectHandlers() {
  auto click = [this](QAbstractButton* b, void (TForm1::*h)()) {
    connect(b, &QAbstractButton::clicked, this, [this, h] { Run([this, h] { (this->*h)(); }); });
  };
  click(Open1, &TForm1::Open1Click);
  click(Save1, &TForm1::Save1Click);
  click(SaveAs1, &TForm1::SaveAs1Click);
  click(Export1, &TForm1::Export1Click);
  click(Undo1, &TForm1::Undo1Click);
  click(Undo2, &TForm1::Undo1Click);
  click(Redo1, &TForm1::Redo1Click);
  click(Redo2, &TForm1::Redo1Click);
  click(Clear1, &TForm1::Clear1Click);
  click(AddImageLayer1, &TForm1::AddImageLayer1Click);
  click(AddTextLayers1, &TForm1::AddTextLayers1Click);
  click(AddShapeLayer1, &TForm1::AddShapeLayer1Click);
  click(AddPolyLineLayer1, &TForm1::AddPolyLineLayer1Click);
  click(AddLineLayer1, &TForm1::AddLineLayer1Click);
  click(RemoveLayer1, &TForm1::RemoveLayer1Click);
  click(RemoveAllLayers1, &TForm1::RemoveAllLayers1Click);
  click(Exit1, &TForm1::Exit1Click);
  click(Exit2, &TForm1::Exit1Click);
  // Toggles act on toggled, so an accessibility toggle works like a click.
  connect(Fit1, &QToolButton::toggled, this, [this](bool) { Run([this] { Fit1Click(); }); });
  click(ClearAllPoints1, &TForm1::ClearAllPoints1Click);
  click(SimplifyPolygon1, &TForm1::SimplifyPolygon1Click);
  connect(TrackBarZoom1, &QSlider::valueChanged, this, [this](int) { Run([this] { TrackBarZoom1Change(); }); });
  // Keyboard and accessibility steps set the zoom to the bar's new position
  // (the pointer rule above serves the mouse; program changes are ignored).
  connect(TrackBarZoom1, &QSlider::actionTriggered, this, [this](int action) {
    if (action == QAbstractSlider::SliderMove || TrackBarZoom1->isSliderDown()) return;
    QTimer::singleShot(0, this, [this] { Run([this] { TrackBarZoom1Stepped(); }); });
  });

  auto onColor = [this](TColorBox* c, void (TForm1::*h)()) {
    connect(c, &TColorBox::ColorChanged, this, [this, h] { Run([this, h] { (this->*h)(); }); });
  };
  auto onText = [this](TUpDownEdit* e, void (TForm1::*h)()) {
    connect(e, &TUpDownEdit::TextChanged, this, [this, h] { Run([this, h] { (this->*h)(); }); });
  };
  onColor(ImageLayerBorderColorBox1, &TForm1::ApplyImageTab);
  onText(ImageLayerBorderWidth, &TForm1::ApplyImageTab);
  for (TColorBox* c : {TextLayerBorderColor1, TextLayerFillColor1, TextLayerGradientColor1, TextLayerFontColor1})
    onColor(c, &TForm1::ApplyTextTab);
  onText(TextBorderWidth, &TForm1::ApplyTextTab);
  onText(TextFontSize, &TForm1::ApplyTextTab);
  connect(TextLayerTextFont1, qOverload<int>(&QComboBox::currentIndexChanged), this,
          [this](int) { Run([this] { ApplyTextTab(); }); });
  connect(TextLayerAutoSize1, &QCheckBox::toggled, this, [this](bool) { Run([this] { ApplyTextTab(); }); });
  for (TColorBox* c : {ShapeLayerBorderColor1, ShapeLayerFillColor1, ShapeLayerGradientColor1})
    onColor(c, &TForm1::ApplyShapeTab);
  onText(ShapeBorderWidth, &TForm1::ApplyShapeTab);
  for (TColorBox* c : {PolyLineLayerBorderColor1, PolyLineLayerFillColor1, PolyLineLayerGradientColor1})
    onColor(c, &TForm1::ApplyPolyLineTab);
  onText(PolyLineBorderWidth, &TForm1::ApplyPolyLineTab);
  for (TColorBox* c : {LineLayerBorderColor1, LineLayerFillColor1, LineLayerGradientFillColor1})
    onColor(c, &TForm1::ApplyLineTab);
  onText(LineBorderWidth, &TForm1::ApplyLineTab);
  connect(Shape1, qOverload<int>(&QComboBox::currentIndexChanged), this, [this](int) { Run([this] { Shape1Change(); }); });
  connect(PolyLineShape1, qOverload<int>(&QComboBox::currentIndexChanged), this,
          [this](int) { Run([this] { PolyLineShape1Change(); }); });

  TZuzirIzView& v = View();
  v.fOnViewChange = [this](TZuzirIzView*, int32_t) { ZuzirIzView1ViewChange(); };
  v.fOnLayerNotify = [this](TIELayerStack*, int32_t l, TIELayerEvent e) { ZuzirIzView1LayerNotify(l, e); };
  v.fOnLayerSelectionChange = [this](TIELayerStack*) { ZuzirIzView1LayerSelectionChange(); };
  v.fOnNewLayer = [](TIELayerStack*, int32_t, TIELayerKind) {};
  // The view's own undo keys bypass the buttons: refresh once the step is done.
  v.Proc().fOnUndoRedo = [this](TZuzirIzProc*, bool, TIEUndoSource, TIEUndoSnapshot*, int32_t, bool&) {
    QTimer::singleShot(0, this, [this] {
      SetUndoHints();
      StatusRefresh();
    });
  };
  v.fOnDrawLayerBox = [](TZuzirIzView* view, TIECanvas& c, int32_t idx) {
    // A green one-pixel box just outside the layer.
    const TRect r = view->Layers(idx)->ClientAreaBox();
    c.Pen() = TIECanvasPen{};
    c.Pen().Color = clGreen;
    c.Pen().Width = 1;
    c.Brush().Clear = true;
    c.Rectangle(r.Left - 1, r.Top - 1, r.Right + 1, r.Bottom + 1);
  };
  v.fOnKeyDown = [this](TZuzirIzView*, int32_t& Key, TShiftState Shift) {
    Run([&] { ZuzirIzView1KeyDown(Key, Shift); });
  };
  v.fOnSpecialKey = [this](TZuzirIzView*, int32_t CharCode, TShiftState Shift, bool& Handled) {
    Run([&] { Handled = ZuzirIzView1SpecialKey(CharCode, Shift); });
  };
  ZuzirIzView1->fOnError = [this](const QString& m) { fShowError(m); };
  ZuzirIzMView1->fOnImageSelect = [this](int idx) { Run([this, idx] { ZuzirIzMView1ImageSelect(idx); }); };
}

void TForm1::FormCreate() {
  TZuzirIzView& v = View();
  PageControl1->setCurrentWidget(File1);
  {
    const QSignalBlocker block(Shape1);
    Shape1->clear();
    for (int i = 0; i < kShapeCount; ++i)
      Shape1->addItem(QString::fromStdString(ShapeDisplayName(static_cast<TIEShape>(i))));
    Shape1->setCurrentIndex(37);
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
  v.SetSelectionOptions(v.SelectionOptions() | SO(iesoSelectTranspLayers));
  v.CurrentLayer()->SetSelectable(false);
  v.CurrentLayer()->SetName("Background");
  IEGlobalSettings().DefaultLayerText = "Double-click to edit text";
  v.Proc().SetAutoUndo(false);
  v.Proc().SetUndoLimit(99);
  v.SetLayerOptions(v.LayerOptions() & ~LO(loAllowMultiSelect));
  v.SetMouseInteractGeneral(MI(miZoom) | MI(miScroll));
  v.IEBitmap()->Allocate(1024, 768, TColor(0xFFFFFF), 255);
  // A blank new document is not a modified one (the status bar shows nothing).
  v.IEBitmap()->SetModified(false);
  v.IO().Params().Width = v.IEBitmap()->Width();
  v.IO().Params().Height = v.IEBitmap()->Height();
  ZuzirIzMView1->Model().SetModernStyling(false, 0, 0, true, false);
  {
    const QSignalBlocker block(TextLayerTextFont1);
    TextLayerTextFont1->clear();
    TextLayerTextFont1->addItems(QFontDatabase::families());
    TextLayerTextFont1->setCurrentIndex(TextLayerTextFont1->findText("Arial", Qt::MatchFixedString));
  }
  StatusRefresh();
}

void TForm1::SetStatusNote(const QString& Note) {
  StatusNote1->setToolTip(Note);
  StatusNote1->setText(Note);
  StatusNote1->setFixedWidth(Note.isEmpty() ? 0 : std::min(420, StatusNote1->fontMetrics().horizontalAdvance(Note) + 8));
  StatusNote1->setVisible(!Note.isEmpty());
  // The bar lays its widgets out again only when asked.
  StatusBar1->layout()->invalidate();
  StatusBar1->layout()->activate();
}

QString TForm1::StatusNote() const { return StatusNote1->toolTip(); }

void TForm1::RefreshThumbnails() {
  ZuzirIzMView1->Model().AssignLayers(View(), true, true, iemtpTop, false);
  ZuzirIzMView1->update();
  fDirtyList = false;
  fDirtyLayers.clear();
}

void TForm1::ScheduleRefresh(int Layer) {
  if (Layer < 0) fDirtyList = true;
  else fDirtyLayers.insert(Layer);
  // Not restarted by later changes, so a long drag still refreshes.
  if (!fRefreshTimer->isActive()) fRefreshTimer->start();
}

void TForm1::DeferredRefresh() {
  // Never draw layers halfway through a load or a save.
  if (fProgress && fProgress->Busy()) {
    fRefreshTimer->start();
    return;
  }
  TZuzirIzView& v = View();
  TZuzirIzMView& list = ZuzirIzMView1->Model();
  if (fDirtyList || list.ImageCount() != v.LayersCount()) {
    RefreshThumbnails();
  } else {
    for (const int i : fDirtyLayers) list.UpdateLayerImage(v, i, iemtpTop);
    fDirtyLayers.clear();
    list.SetSelectedImage(v.LayersCurrent());
  }
  SetUndoHints();
  StatusRefresh();
}

}  // namespace zz
