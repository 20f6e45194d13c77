// Where a window interaction that nobody answered is reported. The program
// leaves it alone; a test's main makes it a test failure.
#pragma once

#include <functional>
#include <string>

namespace tessaro {

using TUnexpectedReporter = std::function<void(const std::string& what)>;

void SetUnexpectedReporter(TUnexpectedReporter reporter);
void ReportUnexpected(const std::string& what);

}  // namespace tessaro
