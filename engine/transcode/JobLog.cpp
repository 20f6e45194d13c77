/*
 * Writes each job message as one line to standard error, ignoring sender and level; setting the
 * level by name does nothing.
 */
#include "engine/transcode/JobLog.h"

#include <cstdio>

namespace tessaro {

void JobLog(const void* sender, TJobLogLevel level, const std::string& text)
{
    std::fprintf(stderr, "%s\n", text.c_str());
}

void JobSetLogLevelByName(const std::string& name) {}

}  // namespace tessaro
