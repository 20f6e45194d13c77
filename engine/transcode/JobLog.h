// The job's diagnostics, handed to the engine's logger.
#pragma once

#include <string>

#include "platform/core/Format.h"

namespace tessaro {

enum class TJobLogLevel { Quiet, Error, Warning, Info, Verbose, Debug };

void JobLog(const void* sender, TJobLogLevel level, const std::string& text);
// The "loglevel" option: the logger's level by its name.
void JobSetLogLevelByName(const std::string& name);

template <typename... Args>
void JobLogFmt(const void* sender, TJobLogLevel level, std::string_view format, const Args&... args)
{
    JobLog(sender, level, Format(format, args...));
}

}  // namespace tessaro
