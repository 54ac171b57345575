/*
 * Connects the DAZ container to the layered-format interface and turns its exceptions into errors
 * in TIOParams. Load peeks at the header first, then hands the bytes to LayersLoadFromStream,
 * which changes the stack only once the whole stream has been read. LoadPicture takes the
 * thumbnail and header values alone and reports failure just by returning false. Save encodes into
 * a stream of its own and appends the result to the output only after encoding has succeeded, so a
 * failed save adds no partial document.
 */
#include "daz/daz_io.h"

#include <exception>
#include <new>

#include "daz/container.h"
#include "daz/image_record.h"

namespace zz {

namespace {

// The header alone, for the size a failure message names; false when the
// bytes hold no DAZ header.
bool PeekHeader(const uint8_t* Data, size_t Size, TIEDAZHeader& h) {
  try {
    // At most 64 bytes are copied, so peeking costs the same for a large file as for a small one.
    TIEStream s(std::vector<uint8_t>(Data, Data + std::min<size_t>(Size, 64)));
    return DAZReadHeader(s, h, nullptr);
  } catch (const std::exception&) {
    // The thumbnail runs past the first bytes; the fields before it are read.
    return h.Version > 0;
  }
}

void SetDamaged(TIOParams& Params, const std::string& What) {
  Params.SetError(ioeDamaged, "the file is damaged (DAZ: " + What + ")");
}

}  // namespace

bool TIEDAZFormat::Detect(const uint8_t* Data, size_t Size) const { return DAZIsStream(Data, Size); }

bool TIEDAZFormat::Load(const uint8_t* Data, size_t Size, TIELayerStack& Stack, bool Append,
                        TIOParams& Params, const TIELayeredProgress& Progress) const {
  if (Size > kMaxDAZFileSize) {
    Params.SetError(ioeRead, "the file is larger than 2 GiB");
    return false;
  }
  TIEDAZHeader h;
  if (!PeekHeader(Data, Size, h)) {
    Params.SetError(ioeDamaged, "the file is damaged (DAZ header: no DAZ signature and version)");
    return false;
  }
  bool ok = false;
  try {
    TIEStream s = TIEStream::View(Data, Size);
    ok = LayersLoadFromStream(Stack, s, Append, Progress, &Params);
    if (!ok) SetDamaged(Params, "the header is not readable");
  } catch (const std::bad_alloc&) {
    // The size comes from the peeked header, because the failed read may not have got as far as
    // setting it in Params.
    Params.SetNoMemory(h.Width, h.Height);
  } catch (const std::exception& e) {
    SetDamaged(Params, e.what());
  }
  // Runs after a failed read too; only the modified flag depends on success.
  Stack.Repaint();
  if (ok) Stack.SetModified(false);
  return ok;
}

bool TIEDAZFormat::LoadPicture(const uint8_t* Data, size_t Size, TIEBitmap& Out, TIOParams& Params) const {
  if (!Params.DAZ_GetThumbnail || Size > kMaxDAZFileSize) return false;
  try {
    TIEStream s = TIEStream::View(Data, Size);
    TIEDAZHeader h;
    TIEBitmap thumb;
    // A file without a thumbnail leaves thumb empty, so the width test covers that case as well as
    // a picture one pixel wide. Out and Params are still untouched here.
    if (!DAZReadHeader(s, h, &thumb) || thumb.Width() <= 1) return false;
    Out.Assign(thumb);
    // A value that names no writer is not taken over, since a later Save with it would fail.
    if (DAZCanStorePixelsAs(h.Compression)) Params.DAZ_Compression = h.Compression;
    Params.DAZ_Version = h.Version;
    Params.DAZ_LayerCount = h.LayerCount;
    Params.ImageCount = 1;
    Params.DAZ_Description = h.Version >= 7000 ? h.Description : std::string();
    Params.Width = Params.OriginalWidth = h.Width;
    Params.Height = Params.OriginalHeight = h.Height;
    return true;
  } catch (const std::exception&) {
    return false;  // a damaged thumbnail: the full read names the fault
  }
}

bool TIEDAZFormat::Save(TIELayerStack& Stack, std::vector<uint8_t>& Out, bool SelectedOnly,
                        TIOParams& Params, const TIELayeredProgress& Progress) const {
  try {
    TIEStream s;
    LayersSaveToStream(Stack, s, Params.DAZ_Compression, SelectedOnly, !Params.DAZ_StoreBackground,
                       false, true, Progress, Params.DAZ_SaveAsVersion, &Params);
    Out.insert(Out.end(), s.Data().begin(), s.Data().end());
    return true;
  } catch (const std::bad_alloc&) {
    const TIELayer* l0 = Stack.Layers(0);
    Params.SetNoMemory(l0->Width(), l0->Height());
  } catch (const std::exception& e) {
    Params.SetError(ioeWrite, std::string("cannot encode the document: ") + e.what());
  }
  return false;
}

const TIELayeredFormat& DAZFormat() {
  static const TIEDAZFormat format;
  return format;
}

}  // namespace zz
