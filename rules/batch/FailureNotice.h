// The texts that tell of a task that could not be converted: the message the
// program has always shown, then the file and, when the engine could tell,
// why, in one line. No Qt.
#pragma once

#include <string>
#include <vector>

namespace tessaro {

// A task that failed while it converted (or when it opened its files).
// Without a cause the old tip about sound stays, the only guess there is.
std::string ConversionFailureText(const std::string& file, const std::string& cause);

// A task that could not be set up when Start was pressed; it fails alone.
struct TSetupFailure {
    bool Output = false;  // its output cannot be made (else its input failed)
    std::string File;     // the output's name, or the input's
    std::string Cause;    // why, or the engine's message
};
// One notice for every task of a batch start that could not be set up; a
// long list names the first ones and counts the rest.
std::string SetupFailureText(const std::vector<TSetupFailure>& failures);

// Lines of files a set-up notice names before it counts the rest.
constexpr size_t kSetupFailuresNamed = 10;

}  // namespace tessaro
