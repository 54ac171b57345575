// The layered formats TZuzirIzIO knows, registered here once.
#include "daz/daz_io.h"
#include "imageio/layered_format.h"
#include "openraster/openraster_io.h"

namespace zz {

const std::vector<const TIELayeredFormat*>& IELayeredFormats() {
  static const std::vector<const TIELayeredFormat*> formats{&DAZFormat(), &OpenRasterFormat()};
  return formats;
}

const TIELayeredFormat* IELayeredFormatOf(TIOFileType FileType) {
  for (const TIELayeredFormat* f : IELayeredFormats())
    if (f->FileType() == FileType) return f;
  return nullptr;
}

}  // namespace zz
