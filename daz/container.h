// The DAZ container: header ("ZUZIRIZLAYERS", version 13600), an optional
// thumbnail and one record per layer. These functions write and read a layer
// stack; the view forwards its LayersSaveToStream / LayersLoadFromStream to
// them and the undo store keeps whole-stack snapshots in the same form.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "daz/stream.h"
#include "document/layer_stack.h"
#include "imageio/codecs/io_params.h"

namespace zz {

inline constexpr char kDAZMagic[13] = {'Z', 'U', 'Z', 'I', 'R', 'I', 'Z', 'L', 'A', 'Y', 'E', 'R', 'S'};
inline constexpr int32_t kDAZContainerVersion = 13600;
// Largest DAZ file read into memory.
inline constexpr uint64_t kMaxDAZFileSize = uint64_t(2) << 30;

struct TIEDAZHeader {
  int32_t Version = 0;
  int32_t Compression = 0;
  int32_t LayerCount = 0;
  int32_t Width = 0, Height = 0;     // V >= 7000
  std::string Description;           // V >= 7000
  bool Layer0Included = true;        // V >= 8002, else true
  bool HasThumbnail = false;         // V >= 7000
};

// Percent of the running operation.
using TIEDAZProgress = std::function<void(int32_t Percent)>;

// Recognition: the magic followed by a version above 0 (25 header bytes).
bool DAZIsStream(const uint8_t* Data, size_t Size);

// Reads the header at the stream position, thumbnail included for V >= 7000.
// Thumbnail (may be null) receives the thumbnail picture, or is emptied when
// the file has none. Returns false when the magic or the version is wrong (the
// stream is then left where it was); a damaged thumbnail or a length beyond the
// data raises "File stream is corrupt".
bool DAZReadHeader(TIEStream& s, TIEDAZHeader& Header, TIEBitmap* Thumbnail);

// Writes the header at the stream position up to the thumbnail flag, which
// the caller writes next (with the thumbnail when it stores one). The undo
// history puts its snapshots together behind it.
void DAZWriteHeader(TIEStream& s, int32_t CompressionFormat, int32_t LayerCount, int32_t Width,
                    int32_t Height, const std::string& Description, bool Layer0Included);

// Writes Stack at the stream position. Params (may be null: no input/output
// object) supplies the description and the JPEG quality of layers stored as
// JPEG. DAZVersion below 9010 means 13600; records are always 13600.
void LayersSaveToStream(TIELayerStack& Stack, TIEStream& s, int32_t CompressionFormat,
                        bool SelectedOnly, bool ExcludeLayer0, bool ExcludeImageLayers,
                        bool SaveThumbnail, const TIEDAZProgress& Progress, int32_t DAZVersion,
                        const TIOParams* Params = nullptr);

// Reads a DAZ stream into Stack. False, with nothing changed, when the header
// is not a DAZ header. Every record is read into new layers first and the stack
// changes only once all of them have been read, so a damaged stream raises its
// error and leaves the document as it was. Params (may be null) receives the
// header values.
bool LayersLoadFromStream(TIELayerStack& Stack, TIEStream& s, bool Append,
                          const TIEDAZProgress& Progress, TIOParams* Params = nullptr);

// Dst (a layer of the stack) becomes what Src (a layer read on the side, of
// the same kind) holds, keeping its own object and bitmap object, which others
// point at (the view's bitmap alias, the undo store's identifiers). Src's
// pixels are taken, not copied; an empty Src picture leaves Dst's as it was.
void LayerTakeOver(TIELayer& Dst, TIELayer& Src);

// File forms: every layer, layer 0 included, no thumbnail, version 13600. The
// file is replaced atomically; reading takes the whole file into memory (at
// most kMaxDAZFileSize bytes). A file that cannot be written or read raises an
// error naming it.
void LayersSaveToFile(TIELayerStack& Stack, const std::string& FileName, int32_t CompressionFormat);
bool LayersLoadFromFile(TIELayerStack& Stack, const std::string& FileName, bool Append);

}  // namespace zz
