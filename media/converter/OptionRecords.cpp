/*
 * Resets option records to their declared defaults; unset times equal the libraries' no-timestamp
 * value.
 */
#include "media/converter/OptionRecords.h"

#include "engine/loader/FFmpegHeaders.h"

namespace tessaro {

static_assert(NoTimeValue == AV_NOPTS_VALUE);

void InitInputOptions(TInputOptions& options) { options = TInputOptions{}; }

void InitOutputOptions(TOutputOptions& options) { options = TOutputOptions{}; }

}  // namespace tessaro
