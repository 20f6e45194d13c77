/*
 * Holds one process-wide reporter in a function-local static; ReportUnexpected passes each report
 * to it, or prints it to standard error while none is set.
 */
#include "platform/ui/Unexpected.h"

#include <cstdio>

namespace tessaro {
namespace {
TUnexpectedReporter& Reporter()
{
    static TUnexpectedReporter reporter;
    return reporter;
}
}  // namespace

void SetUnexpectedReporter(TUnexpectedReporter reporter) { Reporter() = std::move(reporter); }

void ReportUnexpected(const std::string& what)
{
    if (Reporter())
        Reporter()(what);
    else
        std::fprintf(stderr, "unexpected: %s\n", what.c_str());
}

}  // namespace tessaro
