// Tests read the conversion component's batch bookkeeping.
#pragma once

#include "media/converter/CustomFFConverter.h"

namespace tessaro {

struct TConverterTestAccess {
    static bool Working(const TCustomFFConverter& converter) { return converter.Working; }
    static bool AllDone(const TCustomFFConverter& converter) { return converter.AllDone; }
    static int NextTaskIndex(const TCustomFFConverter& converter) { return converter.NextTaskIndex; }
};

}  // namespace tessaro
