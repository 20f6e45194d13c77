// Files whose headers lie: each is a valid clip of the
// build (lying_source.* in build/tests/media) with a few header bytes changed.
#pragma once

#include <string>
#include <vector>

namespace tessaro::test {

enum class TLie {
    SoundRate,         // the sound's sample rate (WAV fmt, AVI strf, ASF's WAVEFORMATEX)
    PictureDuration,   // an AVI's video time base: each picture lasts Value seconds
    KeyFramePicture,   // a VP8 key frame's own picture size: Value x Value2
    InfoTagSize,       // a RIFF LIST INFO tag (and its LIST) claims Value bytes
};

struct TLyingFile {
    const char* Name;    // the test's name for it, also the file's base name
    const char* Source;  // the valid clip it is made from
    TLie Lie;
    long long Value;
    long long Value2 = 0;
};

// The table: tiny and huge sound rates in WAV and inside WMV and AVI, a
// picture that lasts months, a huge picture inside a small WebM, and RIFF
// headers that ask for gigabytes.
const std::vector<TLyingFile>& LyingFiles();
const TLyingFile& LyingFile(const std::string& name);

// Writes the lying file into Folder; its path. Raises when the source does
// not have the header the lie patches.
std::string WriteLyingFile(const TLyingFile& file, const std::string& folder);

}  // namespace tessaro::test
