/*
 * Builds the shared settings object on first call and returns it by reference.
 */
#include "document/global_settings.h"

namespace zz {

TIEGlobalSettings& IEGlobalSettings() {
  static TIEGlobalSettings settings;
  return settings;
}

}  // namespace zz
