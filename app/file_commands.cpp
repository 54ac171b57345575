// The File tab: Open, Save, Save As and Export. ".daz" (exactly,
// case-sensitive) and ".ora" keep every layer; any other extension reads or
// writes one picture, so a flat save of a document with foreground layers
// leaves it unsaved. Export writes the visible picture and changes nothing.
// Also the window's document life: the save prompt on close and on
// opening a layered document, autosave and recovery, several files on the
// command line and dropped files.
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QLocale>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QUrl>

#include "app/autosave.h"
#include "app/busy_cursor.h"
#include "app/document_state.h"
#include "app/progress.h"
#include "app/unit1.h"
#include "daz/container.h"
#include "imageio/file_types.h"
#include "imageio/merged_save.h"
#include "openraster/openraster.h"
#include "imageio/codecs/codecs.h"
#include "imageio/stack_io_host.h"

namespace zz {

namespace {

#define ZZ_HEIF_FILTER \
  "High Efficiency Image File (*.heic;*.heif;*.avif) (*.heic *.heif *.heics *.heifs *.avcs *.avif *.avifs)"

// Metafiles are left out: they cannot be read here.
const char* const kOpenFilter =
    "All Common Graphic Files (*.tif *.tiff *.fax *.g3n *.g3f *.xif *.gif *.jpg *.jpeg *.jpe *.jif *.pcx "
    "*.bmp *.dib *.rle *.ico *.cur *.png *.dcm *.dic *.dicom *.v2 *.tga *.targa *.vda *.icb "
    "*.vst *.pix *.pxm *.ppm *.pgm *.pbm *.wbmp *.jp2 *.j2k *.jpc *.j2c *.dcx *.crw *.cr2 *.dng *.nef "
    "*.raw *.raf *.x3f *.orf *.srf *.mrw *.dcr *.bay *.pef *.sr2 *.arw *.kdc *.mef *.3fr *.k25 *.erf "
    "*.cam *.cs1 *.dc2 *.dcs *.fff *.mdc *.mos *.nrw *.ptx *.pxn *.rdc *.rw2 *.rwl *.iiq *.srw *.psd "
    "*.psb *.iev *.daz *.zuziriz *.lyr *.ora *.all *.wdp *.hdp *.jxr *.heic *.heif *.avif *.dds *.svg *.pdf "
    "*.avi *.mpeg *.mpg *.wmv);;"
    "All Files (*.*) (*);;"
    "JPEG Image (*.jpg;*.jpeg;*.jpe;*.jif) (*.jpg *.jpeg *.jpe *.jif);;"
    "TIFF Image (*.tif;*.tiff;*.fax;*.g3n;*.g3f;*.xif) (*.tif *.tiff *.fax *.g3n *.g3f *.xif);;"
    "GIF Image (*.gif) (*.gif);;"
    "PaintBrush (*.pcx) (*.pcx);;"
    "Windows Bitmap (*.bmp;*.dib;*.rle) (*.bmp *.dib *.rle);;"
    "Windows Icon (*.ico) (*.ico);;"
    "Windows Cursor (*.cur) (*.cur);;"
    "Portable Network Graphics (*.png) (*.png);;"
    "DICOM Medical Image (*.dcm;*.dic;*.dicom;*.v2) (*.dcm *.dic *.dicom *.v2);;"
    "Targa Image (*.tga;*.targa;*.vda;*.icb;*.vst;*.pix) (*.tga *.targa *.vda *.icb *.vst *.pix);;"
    "Portable Pixmap, Graymap, Bitmap (*.pxm;*.ppm;*.pgm;*.pbm) (*.pxm *.ppm *.pgm *.pbm);;"
    "Wireless Bitmap (*.wbmp) (*.wbmp);;"
    "JPEG2000 (*.jp2) (*.jp2);;"
    "JPEG2000 Code Stream (*.j2k;*.jpc;*.j2c) (*.j2k *.jpc *.j2c);;"
    "Multipage PCX (*.dcx) (*.dcx);;"
    "Camera Raw Image (*.cr2;*.crw;*.dng;*.nef;*.raw;*.orf;*.nrw...) (*.crw *.cr2 *.dng *.nef *.raw *.raf "
    "*.x3f *.orf *.srf *.mrw *.dcr *.bay *.pef *.sr2 *.arw *.kdc *.mef *.3fr *.k25 *.erf *.cam *.cs1 *.dc2 "
    "*.dcs *.fff *.mdc *.mos *.nrw *.ptx *.pxn *.rdc *.rw2 *.rwl *.iiq *.srw);;"
    "Photoshop PSD (*.psd;*.psb) (*.psd *.psb);;"
    "Vectorial Objects (*.iev) (*.iev);;"
    "ZuzirIz Layers (*.daz;*.zuziriz;*.lyr) (*.daz *.zuziriz *.lyr);;"
    "OpenRaster (*.ora) (*.ora);;"
    "Layers and Objects (*.all) (*.all);;"
    "Microsoft HD Photo (*.wdp;*.hdp;*.jxr) (*.wdp *.hdp *.jxr);;"
    ZZ_HEIF_FILTER ";;"
    "DirectDraw Surface (*.dds) (*.dds);;"
    "Scalable Vector Graphics (*.svg) (*.svg);;"
    "Adobe PDF (*.pdf) (*.pdf);;"
    "Video for Windows (*.avi) (*.avi);;"
    "MPEG Video (*.mpeg;*.mpg) (*.mpeg *.mpg);;"
    "Windows Media Video (*.wmv) (*.wmv)";

const char* const kSaveFilter =
    "JPEG Image (*.jpg;*.jpeg;*.jpe;*.jif) (*.jpg *.jpeg *.jpe *.jif);;"
    "TIFF Image (*.tif;*.tiff;*.fax;*.g3n;*.g3f;*.xif) (*.tif *.tiff *.fax *.g3n *.g3f *.xif);;"
    "GIF Image (*.gif) (*.gif);;"
    "PaintBrush (*.pcx) (*.pcx);;"
    "Windows Bitmap (*.bmp;*.dib;*.rle) (*.bmp *.dib *.rle);;"
    "Windows Icon (*.ico) (*.ico);;"
    "Portable Network Graphics (*.png) (*.png);;"
    "DICOM Medical Image (*.dcm;*.dic;*.dicom;*.v2) (*.dcm *.dic *.dicom *.v2);;"
    "Targa Image (*.tga;*.targa;*.vda;*.icb;*.vst;*.pix) (*.tga *.targa *.vda *.icb *.vst *.pix);;"
    "Portable Pixmap, Graymap, Bitmap (*.pxm;*.ppm;*.pgm;*.pbm) (*.pxm *.ppm *.pgm *.pbm);;"
    "Wireless Bitmap (*.wbmp) (*.wbmp);;"
    "JPEG2000 (*.jp2) (*.jp2);;"
    "JPEG2000 Code Stream (*.j2k;*.jpc;*.j2c) (*.j2k *.jpc *.j2c);;"
    "PostScript (*.ps;*.eps) (*.ps *.eps);;"
    "Adobe PDF (*.pdf) (*.pdf);;"
    "Multipage PCX (*.dcx) (*.dcx);;"
    "Photoshop PSD (*.psd;*.psb) (*.psd *.psb);;"
    "Vectorial Objects (*.iev) (*.iev);;"
    "ZuzirIz Layers (*.daz;*.zuziriz;*.lyr) (*.daz *.zuziriz *.lyr);;"
    "OpenRaster (*.ora), vector layers exported as pictures (*.ora);;"
    "Layers and Objects (*.all) (*.all);;"
    "Microsoft HD Photo (*.wdp;*.hdp;*.jxr) (*.wdp *.hdp *.jxr);;"
    "DirectDraw Surface (*.dds) (*.dds);;"
    "Scalable Vector Graphics (*.svg) (*.svg);;"
    "Video for Windows (*.avi) (*.avi)";

constexpr const char* kFlatSaveNote =
    "Saved as one picture: the layers are kept only in a DAZ or OpenRaster file";

// The extension as the file commands compare it: the last dot and what follows.
std::string ExtractFileExt(const std::string& name) {
  const size_t slash = name.find_last_of('/');
  const size_t dot = name.find_last_of('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
  return name.substr(dot);
}

}  // namespace

QString TForm1::OpenFilter() { return QString::fromUtf8(kOpenFilter); }
QString TForm1::SaveFilter() {
  QString filter = QString::fromUtf8(kSaveFilter);
  // HEIF is offered when the installed libheif has an encoder.
  if (HEIFCanWrite(false) || HEIFCanWrite(true)) {
    const QString after = "(*.wdp *.hdp *.jxr);;";
    filter.insert(filter.indexOf(after) + after.size(), QString(ZZ_HEIF_FILTER ";;"));
  }
  return filter;
}
QString TForm1::ExportFilter() {
  // The save types less those that keep layers or objects.
  QStringList flat;
  for (const QString& entry : SaveFilter().split(";;"))
    if (!entry.contains("*.daz") && !entry.contains("*.ora") && !entry.contains("*.iev") &&
        !entry.contains("*.all") && !entry.contains("*.avi"))
      flat << entry;
  return flat.join(";;");
}

std::string TForm1::FailureText(const char* Verb, const std::string& FileName, const std::string& Reason) {
  std::string text = std::string(Verb) + " \"" + FileName + "\"";
  if (!Reason.empty()) text += ": " + Reason;
  return text;
}

bool TForm1::IsDAZName(const std::string& FileName) { return ExtractFileExt(FileName) == ".daz"; }

namespace {

// OpenRaster documents replace every layer too.
bool IsORAName(const std::string& FileName) {
  const std::string ext = ExtractFileExt(FileName);
  return ext.size() == 4 && QString::fromStdString(ext).compare(".ora", Qt::CaseInsensitive) == 0;
}

bool IsLayeredName(const std::string& FileName) { return TForm1::IsDAZName(FileName) || IsORAName(FileName); }

// Names whose type keeps layers or objects (".DAZ", ".lyr", ".all" ...): not
// a picture Export can write.
bool IsLayeredType(const std::string& FileName) {
  const TIOFileType t = IESaveExtToFileFormat(IEExtractExtension(FileName));
  return t == ioDAZ || t == ioOpenRaster || t == ioIEV || t == ioALL;
}

}  // namespace

void TForm1::Open1Click() {
  const QString name = fOpenDialog ? fOpenDialog() : QFileDialog::getOpenFileName(this, "Open", QString(), OpenFilter());
  if (name.isEmpty()) return;
  OpenFile(name);
}

void TForm1::AfterLayeredLoad() {
  TZuzirIzView& v = View();
  v.Fit(true, 0);
  if (v.LayersCount() < 2) {
    v.SetMouseInteractLayers(0);
    v.SetMouseInteractGeneral(MI(miZoom) | MI(miScroll));
  } else {
    v.SetMouseInteractGeneral(0);
    v.SetMouseInteractLayers(ML(mlMoveLayers) | ML(mlResizeLayers));
  }
  v.CurrentLayer()->SetSelectable(true);
  if (v.LayersCount() > 1) v.SetLayersCurrent(1);
  v.Update();
}

void TForm1::OpenFile(const QString& FileName) {
  const std::string name = FileName.toStdString();
  const bool layered = IsLayeredName(name);
  // A layered document replaces the whole document.
  if (layered && !fDocument->ConfirmDiscard([this] { return SaveForPrompt(); })) return;
  TBusyCursor busy;
  TProgress::TWork work(*fProgress);
  TZuzirIzView& v = View();
  SetStatusNote(QString());
  // A flat read makes the background current when the current layer holds no
  // picture; a failed one must leave the document as it was.
  const int32_t current = v.LayersCurrent();
  const bool ok = !layered            ? v.IO().LoadFromFile(name, true)
                  : IsDAZName(name) ? v.IO().LoadFromFileDAZ(name, false)
                                    : v.IO().LoadFromFile(name, true);
  if (!ok) {
    if (v.LayersCurrent() != current && current < v.LayersCount()) v.SetLayersCurrent(current);
    v.Update();
    StatusRefresh();
    throw EIEException(FailureText("Cannot open", name, IOFailureReason()));
  }
  if (!layered) v.Update();
  else AfterLayeredLoad();
  v.Fit(true, 0);
  RefreshThumbnails();
  // A picture opened into a one-layer document is that document; into a
  // layered one it changed a layer.
  if (layered || v.LayersCount() == 1) {
    fDocument->MarkSaved();
    fAutosave->Remove();
  } else {
    fDocument->MarkModified();
  }
  StatusRefresh();
}

void TForm1::OpenFiles(const QStringList& Files) {
  if (Files.isEmpty()) return;
  Run([&] { OpenFile(Files.first()); });
  if (Files.size() > 1)
    fShowError("One document is open at a time; not opened:\n" + Files.mid(1).join('\n'));
}

void TForm1::SaveTo(const std::string& name) {
  TZuzirIzView& v = View();
  TProgress::TWork work(*fProgress);
  bool ok;
  if (!IsDAZName(name)) {
    // A picture is written from the background when the current layer holds
    // none; that choice is made here, where the window hears of it, so the
    // writer's thread never changes the document.
    if (!IsLayeredName(name) && v.CurrentLayer()->Kind() != ielkImage) v.SetLayersCurrent(0);
    ok = fProgress->RunAside([&] { return v.IO().SaveToFile(name, 0); });
  } else {
    v.IO().Params().DAZ_Compression = 3;
    ok = v.IO().SaveToFileDAZ(name, false);
  }
  if (!ok) throw EIEException(FailureText("Cannot save", name, IOFailureReason()));
  // One picture holds the background (or the current image layer) only: the
  // other layers are still nowhere but in the window.
  if (!IsLayeredName(name) && v.LayersCount() > 1) {
    fDocument->MarkModified();
    SetStatusNote(QString::fromUtf8(kFlatSaveNote));
    return;
  }
  SetStatusNote(QString());
  fDocument->MarkSaved();
  fAutosave->Remove();
}

void TForm1::Export1Click() {
  const QString name =
      fExportDialog ? fExportDialog() : QFileDialog::getSaveFileName(this, "Export", QString(), ExportFilter());
  if (name.isEmpty()) return;
  ExportTo(name.toStdString());
}

void TForm1::ExportTo(const std::string& name) {
  if (IsLayeredName(name) || IsLayeredType(name))
    throw EIEException(FailureText("Cannot export", name, "Export writes one picture; Save As keeps the layers"));
  TBusyCursor busy;
  TProgress::TWork work(*fProgress);
  // The visible document as one picture; the document, its name and its
  // unsaved state stay as they are.
  TIEVectorExportReport report;
  TZuzirIzView& v = View();
  if (!fProgress->RunAside([&] { return LayersSaveMergedTo(v, name, TMergedSaveOptions{}, &report); }))
    throw EIEException(FailureText("Cannot save", name, report.Error));
  // A PDF, SVG or PostScript page says which layers it could not keep as drawn.
  if (!report.Rasterised.empty())
    SetStatusNote(QString::fromStdString("Drawn as pictures: " + RasterisedLayersText(report)));
}

std::string TForm1::IOFailureReason() { return View().IO().LastError(); }

void TForm1::Save1Click() {
  const std::string name = View().IO().Params().FileName;
  if (name.empty() || !QFileInfo::exists(QString::fromStdString(name))) return;
  TBusyCursor busy;
  SaveTo(name);
}

void TForm1::SaveAs1Click() {
  const QString name = fSaveDialog ? fSaveDialog() : QFileDialog::getSaveFileName(this, "Save As", QString(), SaveFilter());
  if (name.isEmpty()) return;
  TBusyCursor busy;
  SaveTo(name.toStdString());
  StatusRefresh();
}

bool TForm1::SaveForPrompt() {
  try {
    const std::string name = View().IO().Params().FileName;
    if (name.empty() || !QFileInfo::exists(QString::fromStdString(name))) SaveAs1Click();
    else Save1Click();
  } catch (const std::exception& e) {
    fShowError(QString::fromUtf8(e.what()));
    return false;
  }
  // A cancelled Save As leaves the changes unsaved.
  return !fDocument->Modified();
}

void TForm1::closeEvent(QCloseEvent* e) {
  // Progress lets paint events through while a document is read or written;
  // the window stays until that work ends.
  if (fProgress->Busy() || !fDocument->ConfirmDiscard([this] { return SaveForPrompt(); })) {
    e->ignore();
    return;
  }
  fAutosave->Remove();
  e->accept();
}

void TForm1::InstallDocumentServices() {
  TZuzirIzView& v = View();
  fDocument = std::make_unique<TDocumentState>(*this, v);
  fProgress = std::make_unique<TProgress>(*StatusBar1, v);
  fProgress->fOnAside = [this](bool Aside) { ZuzirIzView1->SetFrozen(Aside); };
  fAutosave = std::make_unique<TAutosave>(v);
  fAutosave->fIsModified = [this] { return fDocument->Modified(); };
  fAutosave->fCanWrite = [this] { return !fProgress->Busy(); };
  fAutosave->fShowError = [this](const QString& m) { fShowError(m); };
  fAutosave->fAskRecover = [this](const QDateTime& When) {
    QMessageBox box(QMessageBox::Question, "Recovery",
                    "Recover unsaved work from " + QLocale().toString(When, QLocale::LongFormat) + "?",
                    QMessageBox::NoButton, this);
    QPushButton* recover = box.addButton("Recover", QMessageBox::AcceptRole);
    box.addButton("Discard", QMessageBox::DestructiveRole);
    box.setDefaultButton(recover);
    box.exec();
    return box.clickedButton() == recover;
  };
  fAutosave->fLoad = [this](const QString& Path) {
    TBusyCursor busy;
    TProgress::TWork work(*fProgress);
    TZuzirIzView& doc = View();
    if (!LayersLoadFromFile(doc, QFile::encodeName(Path).toStdString(), false))
      throw EIEException("Not a layered document");
    // Unsaved work with no file of its own: Save asks for a name.
    doc.IO().Params().FileName.clear();
    AfterLayeredLoad();
    RefreshThumbnails();
    fDocument->MarkModified();
    StatusRefresh();
  };
  // The stack's notifications and the undo history tell about changes made
  // outside the commands (mouse moves and resizes, the view's own keys).
  auto notify = std::move(v.fOnLayerNotify);
  v.fOnLayerNotify = [this, notify](TIELayerStack* s, int32_t l, TIELayerEvent e) {
    if (notify) notify(s, l, e);
    fDocument->Refresh();
  };
  auto imageChange = std::move(v.fOnImageChange);
  v.fOnImageChange = [this, imageChange](TIELayerStack* s) {
    if (imageChange) imageChange(s);
    fDocument->Refresh();
  };
  auto saveUndo = std::move(v.Proc().fOnSaveUndo);
  v.Proc().fOnSaveUndo = [this, saveUndo](TZuzirIzProc* p, TIEUndoSource src) {
    if (saveUndo) saveUndo(p, src);
    fDocument->MarkModified();
  };
  // The start-up document is not the user's work.
  fDocument->MarkSaved();
  setAcceptDrops(true);
}

void TForm1::OfferRecovery() {
  fAutosave->OfferRecovery();
}

// ---------------------------------------------------------------- dropping

void TForm1::AddImageLayerFromFile(const std::string& FileName) {
  TIEBitmap picture;
  if (!IELoadPictureFile(FileName, picture)) throw EIEException("Cannot open \"" + FileName + "\"");
  // The Add Image Layer command with the dropped picture instead of a dialog.
  TZuzirIzView& v = View();
  auto dialog = std::move(v.fOpenPictureDialog);
  auto load = std::move(v.fLoadPicture);
  v.fOpenPictureDialog = [&](std::string& Name) {
    Name = FileName;
    return true;
  };
  v.fLoadPicture = [&](const std::string&, TIEBitmap& Into) {
    Into.Assign(picture);
    return true;
  };
  struct TRestore {
    TZuzirIzView& v;
    decltype(dialog)& d;
    decltype(load)& l;
    ~TRestore() {
      v.fOpenPictureDialog = std::move(d);
      v.fLoadPicture = std::move(l);
    }
  } restore{v, dialog, load};
  AddImageLayer1Click();
}

void TForm1::DropFiles(const QStringList& Files, bool OnView) {
  if (OnView && View().LayersCount() > 1) {
    for (const QString& f : Files) {
      const std::string name = f.toStdString();
      if (IsLayeredName(name)) Run([&] { OpenFile(f); });
      else Run([&] { AddImageLayerFromFile(name); });
    }
    return;
  }
  OpenFiles(Files);
}

void TForm1::dragEnterEvent(QDragEnterEvent* e) {
  for (const QUrl& u : e->mimeData()->urls()) {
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
  if (files.isEmpty()) return;
  e->acceptProposedAction();
  const QPoint at = ZuzirIzView1->mapFrom(this, e->position().toPoint());
  DropFiles(files, ZuzirIzView1->rect().contains(at));
}

}  // namespace zz
