// The File tab: Open, Save and Save As. ".daz" (exactly, case-sensitive)
// keeps every layer; any other extension reads or writes one picture.
#include <QFileDialog>
#include <QFileInfo>

#include "app/busy_cursor.h"
#include "app/unit1.h"

namespace zz {

namespace {

const char* const kOpenFilter =
    "All Common Graphic Files (*.tif *.tiff *.fax *.g3n *.g3f *.xif *.gif *.jpg *.jpeg *.jpe *.jif *.pcx "
    "*.bmp *.dib *.rle *.ico *.cur *.png *.dcm *.dic *.dicom *.v2 *.wmf *.emf *.tga *.targa *.vda *.icb "
    "*.vst *.pix *.pxm *.ppm *.pgm *.pbm *.wbmp *.jp2 *.j2k *.jpc *.j2c *.dcx *.crw *.cr2 *.dng *.nef "
    "*.raw *.raf *.x3f *.orf *.srf *.mrw *.dcr *.bay *.pef *.sr2 *.arw *.kdc *.mef *.3fr *.k25 *.erf "
    "*.cam *.cs1 *.dc2 *.dcs *.fff *.mdc *.mos *.nrw *.ptx *.pxn *.rdc *.rw2 *.rwl *.iiq *.srw *.psd "
    "*.psb *.iev *.daz *.zuziriz *.lyr *.all *.wdp *.hdp *.jxr *.avi *.mpeg *.mpg *.wmv);;"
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
    "Windows Metafile (*.wmf) (*.wmf);;"
    "Enhanced Windows Metafile (*.emf) (*.emf);;"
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
    "Layers and Objects (*.all) (*.all);;"
    "Microsoft HD Photo (*.wdp;*.hdp;*.jxr) (*.wdp *.hdp *.jxr);;"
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
    "Layers and Objects (*.all) (*.all);;"
    "Microsoft HD Photo (*.wdp;*.hdp;*.jxr) (*.wdp *.hdp *.jxr);;"
    "Scalable Vector Graphics (*.svg) (*.svg);;"
    "Video for Windows (*.avi) (*.avi)";

// The extension as the file commands compare it: the last dot and what follows.
std::string ExtractFileExt(const std::string& name) {
  const size_t slash = name.find_last_of('/');
  const size_t dot = name.find_last_of('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
  return name.substr(dot);
}

}  // namespace

QString TForm1::OpenFilter() { return QString::fromUtf8(kOpenFilter); }
QString TForm1::SaveFilter() { return QString::fromUtf8(kSaveFilter); }

bool TForm1::IsDAZName(const std::string& FileName) { return ExtractFileExt(FileName) == ".daz"; }

void TForm1::Open1Click() {
  const QString name = fOpenDialog ? fOpenDialog() : QFileDialog::getOpenFileName(this, "Open", QString(), OpenFilter());
  if (name.isEmpty()) return;
  OpenFile(name);
}

void TForm1::OpenFile(const QString& FileName) {
  TBusyCursor busy;
  TZuzirIzView& v = View();
  const std::string name = FileName.toStdString();
  if (!IsDAZName(name)) {
    v.IO().LoadFromFile(name, true);
    v.Update();
  } else {
    v.IO().LoadFromFileDAZ(name, false);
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
  v.Fit(true, 0);
  RefreshThumbnails();
  StatusRefresh();
}

void TForm1::SaveTo(const std::string& name) {
  TZuzirIzView& v = View();
  if (!IsDAZName(name)) {
    v.IO().SaveToFile(name, 0);
  } else {
    v.IO().Params().DAZ_Compression = 3;
    v.IO().SaveToFileDAZ(name, false);
  }
}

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

}  // namespace zz
