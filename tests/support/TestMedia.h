// Where the engine tests find the program folder's libraries and the clips the
// build generates (tessaro_make_test_media writes them once per build).
#pragma once

#include <string>

namespace tessaro::test {

// build/bin
std::string BinPath();
// build/bin/LibAV, without a trailing "/".
std::string LibAVPath();
// build/tests/media
std::string MediaFolder();
// build/tests/media/<name>
std::string MediaPath(const std::string& name);
// A new empty folder under the build's scratch area, unique per call.
std::string MakeScratchFolder(const std::string& hint);

}  // namespace tessaro::test
