/*
 * Defines the single shared preferences snapshot, starting from tsave's defaults.
 */
#include "rules/preferences/SavedPreferences.h"

namespace tessaro {

tsave SavedPreferences;

}  // namespace tessaro
