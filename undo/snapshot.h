// TIEUndoSnapshot: what one undo entry keeps. Pictures and layer records are
// blocks of the processor's store (undo/block_store.h), shared with every
// other entry that holds the same bytes; the snapshot itself holds only their
// order and the geometry of its pictures. Pixel rows go from the bitmap
// straight to the store and come back straight into a new bitmap.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "daz/stream.h"
#include "document/layer.h"
#include "document/layer_stack.h"
#include "document/raster_image.h"
#include "undo/block_store.h"

namespace zz {

// One copy of block bytes into memory of a picture being restored.
struct TIEUndoRead {
  const TIEUndoBlock* Block;
  uint8_t* Dest;
  size_t Size;
};

// A picture in the store: its rows and its alpha rows are blocks of their
// own, so a change of one leaves the other shared.
class TIEUndoPicture {
 public:
  // Raises when the store cannot take it.
  TIEUndoPicture(TIEUndoBlockStore& Store, const TIEBitmap& Bitmap, TIELocation Location);
  // A new bitmap of the stored size, format and flags, and the reads that
  // fill its rows and alpha rows. Raises when the memory is refused.
  std::unique_ptr<TIEBitmap> Prepare(std::vector<TIEUndoRead>& Reads) const;
  // Whether Bitmap holds this picture's size, format, rows and alpha rows.
  bool Matches(const TIEBitmap& Bitmap) const;
  // Bitmap, which Matches, takes the stored flags and palette.
  void ApplyFlags(TIEBitmap& Bitmap) const;
  const TIEUndoBlockRef& Rows() const { return fRows; }
  const TIEUndoBlockRef& Alpha() const { return fAlpha; }

 private:
  int32_t fWidth = 0, fHeight = 0;
  TIEPixelFormat fPixelFormat = ieNull;
  bool fFull = false;
  bool fAlphaFull = false;
  std::unique_ptr<std::array<TRGB, 256>> fPalette;  // ie8p only
  TIEUndoBlockRef fRows, fAlpha;
};

class TIEUndoSnapshot {
 public:
  // ieuImage: a copy of Image.
  static std::unique_ptr<TIEUndoSnapshot> FromImage(TIEUndoBlockStore& Store, const TIEBitmap& Image,
                                                    TIELocation Location);
  // ieuObjectsAndLayers: every layer of Stack, layer 0 and pictures included.
  static std::unique_ptr<TIEUndoSnapshot> FromStack(TIEUndoBlockStore& Store, TIELayerStack& Stack,
                                                    TIELocation Location);
  // ieuLayer and ieuFullLayer: every layer's record without pixels; the
  // pictures of WithPixels (may be null) are kept too.
  static std::unique_ptr<TIEUndoSnapshot> FromLayerRecords(TIEUndoBlockStore& Store, TIELayerStack& Stack,
                                                           TIELayer* WithPixels, TIELocation Location);
  // ieuSelection: the bytes of a stream.
  static std::unique_ptr<TIEUndoSnapshot> FromStream(TIEUndoBlockStore& Store, const TIEStream& Stream,
                                                     TIELocation Location);
  ~TIEUndoSnapshot();

  bool IsImage() const { return fKind == TKind::Image; }
  // Dest takes the picture of an image snapshot (it keeps its identity).
  void CopyImageTo(TIEBitmap& Dest) const;
  // The stack becomes the snapshot's: every layer, property and pixel. All
  // is read before the stack changes, so a store that cannot be read raises
  // and leaves the document as it was.
  void RestoreStack(TIELayerStack& Stack) const;
  // Each record goes back into the layer with its identifier; layers the
  // snapshot does not name keep their state, records of layers gone are
  // skipped. A damaged record raises before any layer changes.
  void RestoreLayerRecords(TIELayerStack& Stack) const;
  // The bytes of a stream snapshot, positioned at the start.
  TIEStream OpenStream() const;

  // Order of recording: older snapshots have smaller numbers.
  uint64_t Serial() const { return fSerial; }
  // The blocks this snapshot holds (records in stack order, then pictures).
  std::vector<TIEUndoBlockRef> Blocks() const;
  // Bytes of those blocks kept in memory rather than in the store's file.
  size_t MemoryBytes() const;

 private:
  enum class TKind { Image, Stack, Records, Stream };
  struct TLayerPicture {
    int32_t LayerIndex;
    TGuid Guid;
    TIEUndoPicture Picture;
  };
  explicit TIEUndoSnapshot(TKind Kind);
  void StoreRecords(TIEUndoBlockStore& Store, TIELayerStack& Stack, TIELayer* WithPixels,
                    bool AllPictures, TIELocation Location);
  // The records one after another, behind Before bytes left for a header.
  std::vector<uint8_t> ReadRecords(size_t Before) const;
  // The pictures read into new bitmaps; the one at Skip (if any) stays null.
  std::vector<std::unique_ptr<TIEBitmap>> ReadPictures(size_t Skip = SIZE_MAX) const;

  TKind fKind;
  uint64_t fSerial;
  int32_t fWidth = 0, fHeight = 0;  // the layers' rectangle, for the stream header
  std::vector<TIEUndoBlockRef> fRecords;
  // What each layer's record length was (a snapshot's records lack the pixels).
  std::vector<int32_t> fLayerSizes;
  std::vector<TLayerPicture> fPictures;
};

}  // namespace zz
