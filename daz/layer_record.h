// The framing and the common part of every layer record, and the font and
// shadow records the kinds share. Records are written at the current version
// and read back from every older version the gates name.
#pragma once

#include <cstdint>

#include "daz/stream.h"
#include "document/layer.h"

namespace zz {

inline constexpr int32_t kDAZVersion = 13600;

// What the first 28 bytes of a record say.
struct TIELayerRecordPeek {
  int32_t RecordLength = 0;
  int32_t Version = 0;
  int32_t Kind = 0;
  TGuid Guid{};
};

class TIELayerRecord {
 public:
  // Starts a record: placeholder length, version, kind, common part.
  // Returns the record's start position for Finish.
  static size_t BeginWrite(TIEStream& s, const TIELayer& layer);
  // Patches the record length; returns it.
  static int32_t FinishWrite(TIEStream& s, size_t start);
  // Reads the framing and the common part; returns the record's version.
  // Version checks raise the fixed messages. Start receives the record start.
  static int32_t ReadCommon(TIEStream& s, TIELayer& layer, size_t& start);
  // Ends the read of the record at Start: a reader that went past the stored
  // RecordLength read a damaged record; otherwise the stream continues at
  // Start + RecordLength, whatever fields a newer writer added.
  static void FinishRead(TIEStream& s, const TIELayer& layer, size_t Start);
  // Reads RecordLength, version, kind and identifier; with Rewind the stream
  // returns to the record start.
  static TIELayerRecordPeek Peek(TIEStream& s, bool Rewind);

  static void WriteFont(TIEStream& s, const TIEFont& f);
  static void ReadFont(TIEStream& s, TIEFont& f);
  static void WriteShadow(TIEStream& s, const TIEVSoftShadow& sh);
  static void ReadShadow(TIEStream& s, TIEVSoftShadow& sh, int32_t V);
  static void WriteRect(TIEStream& s, const TRect& r);
  // A TIEShape byte; values beyond the catalogue read as the first shape.
  static uint8_t ReadShape(TIEStream& s);
  static TRect ReadRect(TIEStream& s);

  // Raises the layer's updating flag for a read (no notifications) and lowers
  // it again however the read ends.
  class TUpdatingScope {
   public:
    explicit TUpdatingScope(TIELayer& l) : fLayer(&l) { l.fUpdating = true; }
    ~TUpdatingScope() { Release(); }
    TUpdatingScope(const TUpdatingScope&) = delete;
    TUpdatingScope& operator=(const TUpdatingScope&) = delete;
    void Release() {
      if (fLayer) fLayer->fUpdating = false;
      fLayer = nullptr;
    }

   private:
    TIELayer* fLayer;
  };

  // The legacy record of containers older than 6400 (every record an image
  // layer; L is the container's version). Pixels go into Picture.
  static void ReadLegacy(TIEStream& s, TIELayer& layer, TIEBitmap& Picture, int32_t L,
                         int32_t Compression);
};

}  // namespace zz
