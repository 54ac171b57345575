// The shape layer's record: common part, shape, modifier and curving.
#include "daz/layer_record.h"
#include "layers/shape_layer.h"

namespace zz {

void TIEShapeLayer::SaveToStream(TIEStream& s, bool /*MetaOnly*/, int32_t /*CompressionFormat*/,
                                 int32_t /*DAZVersion*/) {
  const size_t start = TIELayerRecord::BeginWrite(s, *this);
  s.WriteByte(fShape);
  s.WriteInt32(fShapeModifier);
  s.WriteInt32(fAutoCurving);
  TIELayerRecord::FinishWrite(s, start);
}

void TIEShapeLayer::LoadFromStream(TIEStream& s) {
  TIELayerRecord::TUpdatingScope updating(*this);
  size_t start = 0;
  const int32_t V = TIELayerRecord::ReadCommon(s, *this, start);
  fShape = static_cast<TIEShape>(TIELayerRecord::ReadShape(s));  // bad values fail at drawing
  fShapeModifier = s.ReadInt32();
  if (V >= 13100) fAutoCurving = s.ReadInt32();
  TIELayerRecord::FinishRead(s, *this, start);
  updating.Release();
  InvalidateCache();
}

}  // namespace zz
