// The message table of user-visible words produced by the layer code. Only the
// English table exists; lookups by number keep callers independent of it.
#pragma once

#include <string>

namespace zz {

enum TIEMessageId : int {
  IEMSG_IMAGE = 1, IEMSG_SHAPE, IEMSG_LINE, IEMSG_POLYLINE, IEMSG_TEXT, IEMSG_ANGLE, IEMSG_MASK,
  IEMSG_NEW_IMAGE_LAYER, IEMSG_NEW_SHAPE_LAYER, IEMSG_NEW_LINE_LAYER, IEMSG_NEW_POLYLINE_LAYER,
  IEMSG_NEW_TEXT_LAYER, IEMSG_NEW_ANGLE_LAYER, IEMSG_REMOVE_LAYER, IEMSG_ARRANGE_LAYERS,
  IEMSG_MERGE_LAYERS
};

// The English text of a message; an empty string for an unknown number.
const std::string& IEMsg(int id);

}  // namespace zz
