#include "daz/daz_io.h"

#include <exception>

#include "daz/container.h"
#include "layers/layer_factory.h"

namespace zz {

TIEDAZLayersHandler::TIEDAZLayersHandler(TIELayerStack* Stack, TZuzirIzIO& IO)
    : fStack(Stack), fIO(IO) {}

TIEDAZLayersHandler::~TIEDAZLayersHandler() {
  if (fIO.DAZHandler() == this) fIO.SetDAZHandler(nullptr);
}

TIEBitmap* TIEDAZLayersHandler::OwnImage() const {
  if (fStack) return fStack->IEBitmap();
  return fIO.AttachedBitmap();
}

void TIEDAZLayersHandler::Progress(int32_t Percent) const {
  if (fIO.Host()) fIO.Host()->IOProgress(Percent);
}

bool TIEDAZLayersHandler::LoadDAZ(const uint8_t* data, size_t size, bool Append, TIOParams& Params) {
  const TIEDAZProgress progress = [this](int32_t p) { Progress(p); };
  bool ok = false;
  try {
    if (size > kMaxDAZFileSize) return false;
    TIEStream s(std::vector<uint8_t>(data, data + size));
    bool done = false;
    if (Params.DAZ_GetThumbnail) {
      TIEDAZHeader h;
      TIEBitmap thumb;
      if (!DAZReadHeader(s, h, &thumb)) return false;
      if (thumb.Width() > 1) {
        TIEBitmap* own = OwnImage();
        if (!own) return false;
        own->Assign(thumb);
        Params.DAZ_Compression = h.Compression;
        Params.DAZ_Version = h.Version;
        Params.DAZ_LayerCount = h.LayerCount;
        Params.ImageCount = 1;
        Params.DAZ_Description = h.Version >= 7000 ? h.Description : std::string();
        Params.Width = Params.OriginalWidth = h.Width;
        Params.Height = Params.OriginalHeight = h.Height;
        done = ok = true;
      }
      s.Seek(0);
    }
    if (!done && fStack && !Params.DAZ_GetThumbnail) {
      ok = LayersLoadFromStream(*fStack, s, Append, progress, &Params);
      done = true;
    }
    if (!done) {
      // A plain image, or a thumbnail asked of a file without one: the
      // flattened document.
      TIEBitmap* own = OwnImage();
      if (!own) return false;
      TIELayerStack tmp(DefaultLayerFactory());
      ok = LayersLoadFromStream(tmp, s, false, progress, &Params);
      if (ok) {
        tmp.LayersMergeAll(true);
        own->Assign(*tmp.Layers(0)->GetBitmap());
      }
    }
  } catch (const std::exception&) {
    ok = false;
  }
  if (fStack) fStack->Repaint();
  Progress(100);
  if (ok) {
    // A failed read names no new document: the open one keeps its name.
    Params.FileName.clear();
    Params.FileType = 26;
    if (TIEBitmap* own = OwnImage()) own->SetModified(false);
    if (fStack) fStack->SetModified(false);
  }
  return ok;
}

bool TIEDAZLayersHandler::SaveDAZ(std::vector<uint8_t>& out, bool SelectedOnly, TIOParams& Params) {
  const TIEDAZProgress progress = [this](int32_t p) { Progress(p); };
  try {
    TIEStream s;
    if (fStack) {
      LayersSaveToStream(*fStack, s, Params.DAZ_Compression, SelectedOnly, !Params.DAZ_StoreBackground,
                         false, true, progress, Params.DAZ_SaveAsVersion, &Params);
    } else {
      const TIEBitmap* own = OwnImage();
      if (!own) return false;
      TIELayerStack tmp(DefaultLayerFactory());
      tmp.Layers(0)->GetBitmap()->Assign(*own);
      LayersSaveToStream(tmp, s, Params.DAZ_Compression, SelectedOnly, !Params.DAZ_StoreBackground,
                         false, true, progress, Params.DAZ_SaveAsVersion, &Params);
    }
    out.insert(out.end(), s.Data().begin(), s.Data().end());
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

void InstallDAZHandler(TZuzirIzIO& IO, TIEDAZLayersHandler& Handler) { IO.SetDAZHandler(&Handler); }

}  // namespace zz
