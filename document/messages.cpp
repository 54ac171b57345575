/*
 * Looks up the fixed English text for a message number in a table built on the first call.
 */
#include "document/messages.h"

#include <map>

namespace zz {

const std::string& IEMsg(int id) {
  static const std::map<int, std::string> kEnglish = {
      {IEMSG_IMAGE, "Image"},
      {IEMSG_SHAPE, "Shape"},
      {IEMSG_LINE, "Line"},
      {IEMSG_POLYLINE, "Polyline"},
      {IEMSG_TEXT, "Text"},
      {IEMSG_ANGLE, "Angle"},
      {IEMSG_MASK, "Mask"},
      {IEMSG_NEW_IMAGE_LAYER, "New Image Layer"},
      {IEMSG_NEW_SHAPE_LAYER, "New Shape Layer"},
      {IEMSG_NEW_LINE_LAYER, "New Line Layer"},
      {IEMSG_NEW_POLYLINE_LAYER, "New Polyline Layer"},
      {IEMSG_NEW_TEXT_LAYER, "New Text Layer"},
      {IEMSG_NEW_ANGLE_LAYER, "New Angle Layer"},
      {IEMSG_REMOVE_LAYER, "Remove Layer"},
      {IEMSG_ARRANGE_LAYERS, "Arrange Layers"},
      {IEMSG_MERGE_LAYERS, "Merge Layers"},
  };
  // Both the table and this empty string are static, so the returned reference stays valid after
  // the call, for unknown numbers as well.
  static const std::string kEmpty;
  auto it = kEnglish.find(id);
  return it == kEnglish.end() ? kEmpty : it->second;
}

}  // namespace zz
