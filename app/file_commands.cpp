// The File tab's commands, the save prompt, autosave and recovery, dropped files.
#include <QFileDialog>
#include <QFileInfo>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>

#include "app/aside_open.h"
#include "app/autosave.h"
#include "app/busy_cursor.h"
#include "document/ie_exception.h"
#include "app/document_state.h"
#include "app/progress.h"
#include "app/command_runner.h"
#include "app/file_commands.h"
#include "app/layer_commands.h"
#include "app/status_presenter.h"
#include "app/window_refresh.h"
#include "view/qt/view_widget.h"
#include "daz/container.h"
#include "imageio/file_types.h"
#include "imageio/merged_save.h"
#include "openraster/openraster.h"
#include "imageio/codecs/codecs.h"
#include "imageio/stack_io_host.h"

namespace zz {

namespace {

// A macro rather than a constant, so that it joins the neighbouring literals in kOpenFilter and
// also serves SaveFilter, which inserts the same entry at run time.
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

// Entries are separated by ";;", which ExportFilter splits on. SaveFilter looks for the exact
// pattern text of the HD Photo entry, so a change there must be made in both places.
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
  // A dot before the last slash belongs to a folder: "/a.b/pic" has its dot at 2 and its slash at
  // 4 and gives an empty extension, while "/a/pic.old.ora" gives ".ora".
  const size_t slash = name.find_last_of('/');
  const size_t dot = name.find_last_of('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
  return name.substr(dot);
}

}  // namespace

QString TFileCommands::OpenFilter() { return QString::fromUtf8(kOpenFilter); }
QString TFileCommands::SaveFilter() {
  QString filter = QString::fromUtf8(kSaveFilter);
  // HEIF is offered when the installed libheif has an encoder.
  if (HEIFCanWrite(false) || HEIFCanWrite(true)) {
    // The HEIF entry goes directly behind the HD Photo one. The search text must occur in
    // kSaveFilter, since a failed search gives -1 and the insertion would land inside the first
    // entry.
    const QString after = "(*.wdp *.hdp *.jxr);;";
    filter.insert(filter.indexOf(after) + after.size(), QString(ZZ_HEIF_FILTER ";;"));
  }
  return filter;
}
QString TFileCommands::ExportFilter() {
  // The save types less those that keep layers or objects.
  QStringList flat;
  // Splitting and joining on the same separator leaves a valid filter. Starting from SaveFilter
  // means that a type added there is considered here too.
  for (const QString& entry : SaveFilter().split(";;"))
    if (!entry.contains("*.daz") && !entry.contains("*.ora") && !entry.contains("*.iev") &&
        !entry.contains("*.all") && !entry.contains("*.avi"))
      flat << entry;
  return flat.join(";;");
}

// With a reason the text reads: Cannot open "a.png": reason. An empty reason leaves out the colon
// as well.
std::string TFileCommands::FailureText(const char* Verb, const std::string& FileName, const std::string& Reason) {
  std::string text = std::string(Verb) + " \"" + FileName + "\"";
  if (!Reason.empty()) text += ": " + Reason;
  return text;
}

std::string TFileCommands::DamageNote(const std::string& FileName, const std::string& Damage) {
  // The folder is dropped to keep the status note short: "/home/x/a.jpg" is shown as "a.jpg". A
  // name without a slash is shown whole.
  const size_t slash = FileName.find_last_of('/');
  const std::string shown = slash == std::string::npos ? FileName : FileName.substr(slash + 1);
  return "\"" + shown + "\" is damaged: " + Damage + "; what could not be read is missing from the picture";
}

// The comparison is case-sensitive, unlike the one in IsORAName: "a.daz" matches and "a.DAZ" does
// not.
bool TFileCommands::IsDAZName(const std::string& FileName) { return ExtractFileExt(FileName) == ".daz"; }

namespace {

// OpenRaster documents replace every layer too.
bool IsORAName(const std::string& FileName) {
  const std::string ext = ExtractFileExt(FileName);
  return ext.size() == 4 && QString::fromStdString(ext).compare(".ora", Qt::CaseInsensitive) == 0;
}

// OpenFile uses this to decide whether to ask about unsaved changes first, and SaveTo to decide
// whether a written file holds the whole document.
bool IsLayeredName(const std::string& FileName) { return TFileCommands::IsDAZName(FileName) || IsORAName(FileName); }

// Names whose type keeps layers or objects (".DAZ", ".lyr", ".all" ...): not
// a picture Export can write.
bool IsLayeredType(const std::string& FileName) {
  // Judged by the format that the extension maps to, not by its spelling, so several extensions of
  // one format are covered by one test.
  const TIOFileType t = IESaveExtToFileFormat(IEExtractExtension(FileName));
  return t == ioDAZ || t == ioOpenRaster || t == ioIEV || t == ioALL;
}

}  // namespace

void TFileCommands::Open1Click() {
  // fOpenDialog, when set, stands in for the file dialog. An empty name means that the user
  // cancelled.
  const QString name = fOpenDialog ? fOpenDialog() : QFileDialog::getOpenFileName(fParts.Window, "Open", QString(), OpenFilter());
  if (name.isEmpty()) return;
  OpenFile(name);
}

// Sets the view up after the whole document was replaced, both for an opened file and for a
// recovered one. It expects the new layers to be in place already.
void TFileCommands::AfterLayeredLoad() {
  TZuzirIzView& v = fView;
  v.Fit(true, 0);
  // A lone background has nothing to move, so the mouse zooms and scrolls. With more layers it
  // moves and resizes them instead; the other set is cleared in each case so the two do not
  // compete.
  if (v.LayersCount() < 2) {
    v.SetMouseInteractLayers(0);
    v.SetMouseInteractGeneral(MI(miZoom) | MI(miScroll));
  } else {
    v.SetMouseInteractGeneral(0);
    v.SetMouseInteractLayers(ML(mlMoveLayers) | ML(mlResizeLayers));
  }
  v.CurrentLayer()->SetSelectable(true);
  // Layer 0 is the background, so index 1 is the first layer above it and exists once the count is
  // at least 2.
  if (v.LayersCount() > 1) v.SetLayersCurrent(1);
  v.Update();
}

// Throws when the file cannot be read; OpenFiles and DropFiles call it through the runner, which
// shows the message. A DAZ file loads straight into the view, while other types are read aside and
// then committed.
void TFileCommands::OpenFile(const QString& FileName) {
  const std::string name = FileName.toStdString();
  const bool layered = IsLayeredName(name);
  // A layered document replaces the whole document.
  if (layered && !fParts.Document->ConfirmDiscard([this] { return SaveForPrompt(); })) return;
  // Created after the prompt, so the question appears without the hourglass. The destructor
  // restores the cursor on a throw as well.
  TBusyCursor busy;
  TProgress::TWork work(*fParts.Progress);
  TZuzirIzView& v = fView;
  fParts.Status->SetNote(QString());
  std::string damage;
  bool replaced = true;  // every layer, or one picture
  if (IsDAZName(name)) {
    // DAZ documents report their progress as they load, all or nothing.
    if (!v.IO().LoadFromFileDAZ(name, false)) {
      // The throw skips the refresh at the end of the method, so the status is brought up to date
      // here.
      fParts.Status->Refresh();
      throw EIEException(FailureText("Cannot open", name, IOFailureReason()));
    }
    damage = v.IO().LastDamage();
    AfterLayeredLoad();
  } else {
    // Read beside the window; the document changes only once all is read.
    TAsideOpen open(v, *fParts.Progress);
    if (!open.Read(name)) {
      fParts.Status->Refresh();
      throw EIEException(FailureText("Cannot open", name, open.Error()));
    }
    // Damage() returns a reference into the reader, which ends with this block, so the text is
    // copied out for the note set further down.
    damage = open.Damage();
    // Decided by the type that was actually read, not by the file name; the name decided only
    // whether to ask beforehand.
    replaced = open.Layered();
    open.Commit();
    if (replaced) AfterLayeredLoad();
    else v.Update();
  }
  v.Fit(true, 0);
  fParts.Refresh->Thumbnails();
  // A picture opened into a one-layer document is that document; into a
  // layered one it changed a layer.
  if (replaced || v.LayersCount() == 1) {
    // For example, a picture opened into a document of three layers has replaced false and a count
    // of 3, so the document is marked modified and its recovery file stays.
    fParts.Document->MarkSaved();
    fParts.Autosave->Remove();
  } else {
    fParts.Document->MarkModified();
  }
  // Set late because the note was cleared at the start; the refresh that follows comes after it.
  if (!damage.empty()) fParts.Status->SetNote(QString::fromStdString(DamageNote(name, damage)));
  fParts.Status->Refresh();
}

void TFileCommands::OpenFiles(const QStringList& Files) {
  if (Files.isEmpty()) return;
  // The runner catches a failure of the first file, so the message about the remaining files still
  // appears.
  fParts.Runner->Run([&] { OpenFile(Files.first()); });
  if (Files.size() > 1)
    fParts.Runner->ShowError("One document is open at a time; not opened:\n" + Files.mid(1).join('\n'));
}

// Writes the document under the given name and throws on failure. Save and Save As both end here,
// so the rules for marking the document saved are kept in one place.
void TFileCommands::SaveTo(const std::string& name) {
  TZuzirIzView& v = fView;
  TProgress::TWork work(*fParts.Progress);
  bool ok;
  if (!IsDAZName(name)) {
    // A picture is written from the background when the current layer holds
    // none; that choice is made here, where the window hears of it, so the
    // writer's thread never changes the document.
    if (!IsLayeredName(name) && v.CurrentLayer()->Kind() != ielkImage) v.SetLayersCurrent(0);
    // The lambda refers to locals of this method, which is sound because RunAside hands back the
    // result and so ends after the write.
    ok = fParts.Progress->RunAside([&] { return v.IO().SaveToFile(name, 0); });
  } else {
    v.IO().Params().DAZ_Compression = 3;
    ok = v.IO().SaveToFileDAZ(name, false);
  }
  // Thrown before any mark is changed: after a failed save the document still counts as modified
  // and its recovery file remains.
  if (!ok) throw EIEException(FailureText("Cannot save", name, IOFailureReason()));
  // One picture holds the background (or the current image layer) only: the
  // other layers are still nowhere but in the window.
  if (!IsLayeredName(name) && v.LayersCount() > 1) {
    // Returning here skips MarkSaved and the removal of the recovery file, which may be the sole
    // copy of the other layers on disk. A document of one layer does not take this path.
    fParts.Document->MarkModified();
    fParts.Status->SetNote(QString::fromUtf8(kFlatSaveNote));
    return;
  }
  fParts.Status->SetNote(QString());
  fParts.Document->MarkSaved();
  // Now that a file holds the whole document, this run's recovery file and any recovered file it
  // took over are no longer needed.
  fParts.Autosave->Remove();
}

void TFileCommands::Export1Click() {
  const QString name =
      fExportDialog ? fExportDialog() : QFileDialog::getSaveFileName(fParts.Window, "Export", QString(), ExportFilter());
  if (name.isEmpty()) return;
  ExportTo(name.toStdString());
}

void TFileCommands::ExportTo(const std::string& name) {
  // Two tests are needed: the first goes by the spelling of the extension, the second by the
  // format it maps to, which also covers the object formats. Refusing comes before any work
  // starts.
  if (IsLayeredName(name) || IsLayeredType(name))
    throw EIEException(FailureText("Cannot export", name, "Export writes one picture; Save As keeps the layers"));
  TBusyCursor busy;
  TProgress::TWork work(*fParts.Progress);
  // The visible document as one picture; the document, its name and its
  // unsaved state stay as they are.
  TIEVectorExportReport report;
  TZuzirIzView& v = fView;
  // The merged save reports its error in the report and not through the view's IO object, so the
  // reason is taken from there instead of IOFailureReason.
  if (!fParts.Progress->RunAside([&] { return LayersSaveMergedTo(v, name, TMergedSaveOptions{}, &report); }))
    throw EIEException(FailureText("Cannot save", name, report.Error));
  // A PDF, SVG or PostScript page says which layers it could not keep as drawn.
  if (!report.Rasterised.empty())
    fParts.Status->SetNote(QString::fromStdString("Drawn as pictures: " + RasterisedLayersText(report)));
}

std::string TFileCommands::IOFailureReason() { return fView.IO().LastError(); }

void TFileCommands::Save1Click() {
  const std::string name = fView.IO().Params().FileName;
  // Does nothing, without a message, when the document has no name or its file is gone. Callers
  // that need a save to happen must test this first, as SaveForPrompt does.
  if (name.empty() || !QFileInfo::exists(QString::fromStdString(name))) return;
  TBusyCursor busy;
  SaveTo(name);
}

void TFileCommands::SaveAs1Click() {
  const QString name = fSaveDialog ? fSaveDialog() : QFileDialog::getSaveFileName(fParts.Window, "Save As", QString(), SaveFilter());
  if (name.isEmpty()) return;
  // Starts after the dialog has closed, so the user does not pick a name under the hourglass.
  TBusyCursor busy;
  SaveTo(name.toStdString());
  fParts.Status->Refresh();
}

// Answers ConfirmDiscard with whether the changes are now in a file. False makes the caller give
// up opening or closing, so the document stays.
bool TFileCommands::SaveForPrompt() {
  try {
    const std::string name = fView.IO().Params().FileName;
    // The same test as in Save1Click, which would return quietly here; a document without an
    // existing file is sent to Save As instead.
    if (name.empty() || !QFileInfo::exists(QString::fromStdString(name))) SaveAs1Click();
    else Save1Click();
  } catch (const std::exception& e) {
    // The error is shown here and turned into false, because ConfirmDiscard needs an answer and
    // not an exception.
    fParts.Runner->ShowError(QString::fromUtf8(e.what()));
    return false;
  }
  // A cancelled Save As leaves the changes unsaved.
  return !fParts.Document->Modified();
}

// The busy test comes first, so no question about saving pops up while a file is being read or
// written.
bool TFileCommands::CanClose() {
  // Progress lets paint events through while a document is read or written;
  // the window stays until that work ends.
  if (fParts.Progress->Busy() || !fParts.Document->ConfirmDiscard([this] { return SaveForPrompt(); })) return false;
  // Reached when the document was unmodified, saved or discarded. Removing the file in the
  // discarded case keeps the next start from offering work that the user gave up.
  fParts.Autosave->Remove();
  return true;
}

// The parts for progress, autosave and the view widget are used during construction, so they must
// exist before this object does.
TFileCommands::TFileCommands(const TFileCommandsParts& Parts) : fParts(Parts), fView(Parts.ViewWidget->View()) {
  // Saves run aside; meanwhile the view keeps its last frame and holds input.
  fParts.Progress->fOnAside = [this](bool Aside) { fParts.ViewWidget->SetFrozen(Aside); };
  InstallAutosave();
}

void TFileCommands::InstallAutosave() {
  // The callbacks hold this object's pointer and the autosave timer calls some of them, so they
  // must not be called once this object is gone.
  TAutosave& a = *fParts.Autosave;
  a.fIsModified = [this] { return fParts.Document->Modified(); };
  // A tick that falls into a running read or write is skipped, and the next tick asks again.
  a.fCanWrite = [this] { return !fParts.Progress->Busy(); };
  a.fShowError = [this](const QString& m) { fParts.Runner->ShowError(m); };
  a.fAskRecover = [this](const QDateTime& When) {
    QMessageBox box(QMessageBox::Question, "Recovery",
                    "Recover unsaved work from " + QLocale().toString(When, QLocale::LongFormat) + "?",
                    QMessageBox::NoButton, fParts.Window);
    // Recover is the default button, since the other answer makes OfferRecovery delete the file.
    QPushButton* recover = box.addButton("Recover", QMessageBox::AcceptRole);
    box.addButton("Discard", QMessageBox::DestructiveRole);
    box.setDefaultButton(recover);
    box.exec();
    return box.clickedButton() == recover;
  };
  // Failure must be reported by throwing: OfferRecovery then sets the file aside as damaged and
  // goes on to the next one. A plain false from the loader is therefore turned into an exception.
  a.fLoad = [this](const QString& Path) {
    TBusyCursor busy;
    TProgress::TWork work(*fParts.Progress);
    TZuzirIzView& doc = fView;
    if (!LayersLoadFromFile(doc, QFile::encodeName(Path).toStdString(), false))
      throw EIEException("Not a layered document");
    // Unsaved work with no file of its own: Save asks for a name.
    doc.IO().Params().FileName.clear();
    AfterLayeredLoad();
    fParts.Refresh->Thumbnails();
    // Recovered work counts as unsaved, so autosave writes it to this run's own file at a later
    // tick and then deletes the recovered one.
    fParts.Document->MarkModified();
    fParts.Status->Refresh();
  };
}

void TFileCommands::OfferRecovery() {
  fParts.Autosave->OfferRecovery();
}

// ---------------------------------------------------------------- dropping

void TFileCommands::AddImageLayerFromFile(const std::string& FileName) {
  // The picture is read before the view's hooks are touched, so an unreadable file throws with the
  // view unchanged.
  TIEBitmap picture;
  std::string reason, damage;
  if (!IELoadPictureFile(FileName, picture, &reason, &damage)) throw EIEException(FailureText("Cannot open", FileName, reason));
  // The Add Image Layer command with the dropped picture instead of a dialog.
  TZuzirIzView& v = fView;
  // The view's own hooks are moved out and kept in these locals until the command is over.
  auto dialog = std::move(v.fOpenPictureDialog);
  auto load = std::move(v.fLoadPicture);
  v.fOpenPictureDialog = [&](std::string& Name) {
    Name = FileName;
    return true;
  };
  // Hands over the picture already decoded above, so the file is not read a second time.
  v.fLoadPicture = [&](const std::string&, TIEBitmap& Into) {
    Into.Assign(picture);
    return true;
  };
  // Puts the hooks back even when the command throws. The temporary ones refer to locals of this
  // method and must not outlive it; this object is declared last and so is destroyed first, while
  // those locals still exist.
  struct TRestore {
    TZuzirIzView& v;
    decltype(dialog)& d;
    decltype(load)& l;
    ~TRestore() {
      v.fOpenPictureDialog = std::move(d);
      v.fLoadPicture = std::move(l);
    }
  } restore{v, dialog, load};
  fParts.Layers->AddImageLayer1Click();
  if (!damage.empty()) fParts.Status->SetNote(QString::fromStdString(DamageNote(FileName, damage)));
}

void TFileCommands::DropFiles(const QStringList& Files, bool OnView) {
  // On a document with several layers, dropped pictures become new layers. Dropped elsewhere, or
  // on a document of one layer, the files are opened like named ones: the first opens and the rest
  // are listed as not opened.
  if (OnView && fView.LayersCount() > 1) {
    for (const QString& f : Files) {
      const std::string name = f.toStdString();
      // Each file gets a run of its own, so one that fails is reported and the next is still
      // handled. Order matters: dropping "a.png" and then "b.ora" adds a layer first and then
      // replaces the document, if the user agrees.
      if (IsLayeredName(name)) fParts.Runner->Run([&] { OpenFile(f); });
      else fParts.Runner->Run([&] { AddImageLayerFromFile(name); });
    }
    return;
  }
  OpenFiles(Files);
}

}  // namespace zz
