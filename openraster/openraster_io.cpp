/*
 * Adapts the OpenRaster reader and writer to the layered-format interface, turning their plain
 * true or false into errors in Params. Load fills the given stack directly, or with Append goes
 * through a temporary stack whose layers are then cloned on top. Save and LoadPicture pass
 * straight through to the free functions. After a load or save, layer 0 supplies the reported
 * size.
 */
#include "openraster/openraster_io.h"

#include <exception>
#include <new>
#include <string>

#include "openraster/openraster.h"

namespace zz {

namespace {

void SetDocumentValues(const TIELayerStack& Stack, TIOParams& Params) {
  Params.Width = Params.OriginalWidth = Stack.Layers(0)->Width();
  Params.Height = Params.OriginalHeight = Stack.Layers(0)->Height();
  Params.ImageCount = 1;
  Params.NativePixelFormat = ie24RGB;
}

}  // namespace

bool TIEOpenRasterFormat::Detect(const uint8_t* Data, size_t Size) const {
  return TryOpenRaster(Data, Size);
}

bool TIEOpenRasterFormat::Load(const uint8_t* Data, size_t Size, TIELayerStack& Stack, bool Append,
                               TIOParams& Params, const TIELayeredProgress& Progress) const {
  try {
    TIELayerStack file(Stack.Factory());
    TIELayerStack& into = Append ? file : Stack;
    std::string excess;
    if (!LoadOpenRaster(Data, Size, into, {}, &excess)) {
      // The excess text is set only when the canvas goes over the pixel budget, so it tells a
      // memory refusal from damage.
      if (!excess.empty()) Params.SetError(ioeNoMemory, excess);
      else Params.SetError(ioeDamaged, "the file is damaged (OpenRaster: its layers cannot be read)");
      return false;
    }
    if (Append) {
      std::vector<std::unique_ptr<TIELayer>> added;
      // All clones are made before the first is inserted, so running out of memory while cloning
      // leaves the document's layers as they were.
      for (int32_t i = 0; i < file.LayersCount(); ++i) added.push_back(Stack.CloneLayer(*file.Layers(i), &Stack));
      // LayersCount() grows with each insertion, so the added layers keep the file's order.
      for (auto& l : added) Stack.LayersInsertLayer(Stack.LayersCount(), std::move(l));
      Stack.SetModified(false);
      Stack.Repaint();
    }
  } catch (const std::bad_alloc&) {
    Params.SetError(ioeNoMemory, "not enough memory for the layers of the file");
    return false;
  }
  SetDocumentValues(Stack, Params);
  if (Progress) Progress(100);
  return true;
}

bool TIEOpenRasterFormat::Save(TIELayerStack& Stack, std::vector<uint8_t>& Out, bool /*SelectedOnly*/,
                               TIOParams& Params, const TIELayeredProgress& Progress) const {
  try {
    if (!SaveOpenRaster(Stack, Out)) {
      Params.SetError(ioeUnsupported, "a layer cannot be rendered or encoded as OpenRaster");
      return false;
    }
  } catch (const std::bad_alloc&) {
    Params.SetNoMemory(Stack.Layers(0)->Width(), Stack.Layers(0)->Height());
    return false;
  }
  Params.Width = Stack.Layers(0)->Width();
  Params.Height = Stack.Layers(0)->Height();
  if (Progress) Progress(100);
  return true;
}

bool TIEOpenRasterFormat::LoadPicture(const uint8_t* Data, size_t Size, TIEBitmap& Out,
                                      TIOParams& Params) const {
  try {
    return ReadOpenRasterMerged(Data, Size, Out, Params);
  } catch (const std::exception&) {
    // No error is put into Params here; the caller sees just false.
    return false;
  }
}

const TIELayeredFormat& OpenRasterFormat() {
  static const TIEOpenRasterFormat format;
  return format;
}

}  // namespace zz
