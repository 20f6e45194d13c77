/*
 * Makes the table's lying files: a valid clip is read whole into bytes, a few header bytes are
 * patched according to the entry's lie, and the result is written into a folder under the entry's
 * name. RIFF sources (WAV, AVI) are first walked into a flat list of chunks in file order, LIST
 * bodies included, which the finders search. WMV and WebM headers are located by searching for a
 * byte pattern instead. Each write goes through WriteLE, and a source lacking the wanted header
 * raises, so no unpatched file is ever written as a lie.
 */
#include "LyingFiles.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "TestMedia.h"

namespace tessaro::test {
namespace {

using TBytes = std::vector<uint8_t>;

// 194 days: sixteen pictures then span most of a decade.
constexpr long long kMonthsSeconds = 194LL * 24 * 3600;

// Little-endian read; the top byte is cast so the shift into bit 31 happens on an unsigned value.
// The caller keeps at + 4 within the buffer.
uint32_t ReadLE32(const TBytes& b, size_t at)
{
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}

// Writes the low Bytes bytes of Value, least significant first: 44100 in 4 bytes becomes 44 AC 00
// 00. It raises before touching anything, so a file is never half patched.
void WriteLE(TBytes& b, size_t at, uint64_t value, int bytes)
{
    if (at + bytes > b.size())
        throw std::runtime_error("patch past the end of the file");
    for (int i = 0; i < bytes; ++i)
        b[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

// Packs the four characters as ReadLE32 packs file bytes, so a code read from a chunk header
// compares equal to FourCC of its text.
uint32_t FourCC(const char* id) { return id[0] | id[1] << 8 | id[2] << 16 | static_cast<uint32_t>(id[3]) << 24; }

struct TRiffChunk {
    size_t At;  // offset of its 8-byte header
    uint32_t Id;
    uint32_t Size;
    uint32_t Form;  // of a LIST: its form type, else 0
};

// The chunks of a RIFF file (WAV, AVI) in file order, LIST bodies entered.
void CollectChunks(const TBytes& b, size_t from, size_t to, std::vector<TRiffChunk>& chunks)
{
    size_t at = from;
    while (at + 8 <= to) {
        TRiffChunk chunk{at, ReadLE32(b, at), ReadLE32(b, at + 4), 0};
        // The end is clamped to the parent's end, so a chunk whose size lies cannot make the walk
        // of its LIST body run past its parent.
        const size_t end = std::min<size_t>(to, at + 8 + chunk.Size);
        // A LIST needs 4 more bytes for its form type before its body can be entered.
        if (chunk.Id == FourCC("LIST") && at + 12 <= end) {
            chunk.Form = ReadLE32(b, at + 8);
            chunks.push_back(chunk);
            CollectChunks(b, at + 12, end, chunks);
        } else {
            chunks.push_back(chunk);
        }
        // Chunk bodies are padded to even length: a chunk of Size 5 at 100 puts the next header at
        // 114. A huge size jumps past To and ends the loop.
        at = at + 8 + chunk.Size + (chunk.Size & 1);
    }
}

std::vector<TRiffChunk> RiffChunks(const TBytes& b)
{
    std::vector<TRiffChunk> chunks;
    // The file header is "RIFF", a size and a form type, so chunks start at 12.
    if (b.size() < 12 || ReadLE32(b, 0) != FourCC("RIFF"))
        throw std::runtime_error("not a RIFF file");
    CollectChunks(b, 12, b.size(), chunks);
    return chunks;
}

const TRiffChunk& FindChunk(const std::vector<TRiffChunk>& chunks, const char* id, const TBytes& b,
                            const char* streamType = nullptr)
{
    // The first match in file order wins; StreamType is compared with the first four bytes of the
    // chunk's body, a strh's stream type.
    for (const TRiffChunk& c : chunks)
        if (c.Id == FourCC(id) && (streamType == nullptr || ReadLE32(b, c.At + 8) == FourCC(streamType)))
            return c;
    throw std::runtime_error(std::string("no ") + id + " chunk");
}

// The stream format chunk that follows the stream header of the kind ("vids", "auds").
const TRiffChunk& StreamFormat(const std::vector<TRiffChunk>& chunks, const TBytes& b, const char* kind)
{
    // Tracks whether the latest strh was of Kind, so a strf belonging to another stream is passed
    // over.
    bool inKind = false;
    for (const TRiffChunk& c : chunks) {
        if (c.Id == FourCC("strh"))
            inKind = ReadLE32(b, c.At + 8) == FourCC(kind);
        else if (c.Id == FourCC("strf") && inKind)
            return c;
    }
    throw std::runtime_error(std::string("no strf for ") + kind);
}

size_t FindBytes(const TBytes& b, const TBytes& pattern)
{
    auto at = std::search(b.begin(), b.end(), pattern.begin(), pattern.end());
    if (at == b.end())
        throw std::runtime_error("pattern not in the file");
    return static_cast<size_t>(at - b.begin());
}

void PatchSoundRate(TBytes& b, const std::string& source, long long rate)
{
    if (source.ends_with(".wmv")) {
        // WAVEFORMATEX of the WMA2 stream: tag 0x0161, 2 channels, 44100 Hz.
        WriteLE(b, FindBytes(b, {0x61, 0x01, 0x02, 0x00, 0x44, 0xAC, 0x00, 0x00}) + 4, rate, 4);
        return;
    }
    const auto chunks = RiffChunks(b);
    const TRiffChunk& format = source.ends_with(".wav") ? FindChunk(chunks, "fmt ", b) : StreamFormat(chunks, b, "auds");
    // The fmt and strf bodies both start with a 2-byte format tag and 2-byte channel count, so the
    // rate lies 4 bytes into the body.
    WriteLE(b, format.At + 8 + 4, rate, 4);  // nSamplesPerSec
}

void PatchPictureDuration(TBytes& b, long long seconds)
{
    const auto chunks = RiffChunks(b);
    const TRiffChunk& header = FindChunk(chunks, "strh", b, "vids");
    // An AVI picture lasts dwScale / dwRate seconds, so Seconds over 1 gives kMonthsSeconds,
    // 16761600 s, per picture.
    WriteLE(b, header.At + 8 + 20, seconds, 4);  // dwScale
    WriteLE(b, header.At + 8 + 24, 1, 4);        // dwRate
}

void PatchKeyFramePicture(TBytes& b, long long width, long long height)
{
    // A VP8 key frame: 3 bytes of frame tag, the start code, then 14-bit sizes.
    const size_t at = FindBytes(b, {0x9D, 0x01, 0x2A}) + 3;
    // Width and height follow as 16-bit little-endian values whose top two bits scale; masking
    // keeps the scale at 0.
    WriteLE(b, at, static_cast<uint64_t>(width) & 0x3FFF, 2);
    WriteLE(b, at + 2, static_cast<uint64_t>(height) & 0x3FFF, 2);
}

void PatchInfoTagSize(TBytes& b, long long size)
{
    const auto chunks = RiffChunks(b);
    for (size_t i = 0; i < chunks.size(); ++i) {
        if (chunks[i].Id != FourCC("LIST") || chunks[i].Form != FourCC("INFO"))
            continue;
        // A LIST INFO with nothing after it has no tag to patch, and ends in the raise below.
        if (i + 1 >= chunks.size())
            break;
        // The LIST holds its form type and the first tag's header besides the tag.
        WriteLE(b, chunks[i].At + 4, size + 12, 4);
        WriteLE(b, chunks[i + 1].At + 4, size, 4);
        return;
    }
    throw std::runtime_error("no LIST INFO tag");
}

}  // namespace

const std::vector<TLyingFile>& LyingFiles()
{
    // Built once on first call; entries giving one value leave Value2 at 0.
    static const std::vector<TLyingFile> files = {
        {"wav_1hz", "lying_source.wav", TLie::SoundRate, 1},
        {"wav_3hz", "lying_source.wav", TLie::SoundRate, 3},
        {"wav_2147483647hz", "lying_source.wav", TLie::SoundRate, 2147483647},
        {"wmv_sound_1hz", "lying_source.wmv", TLie::SoundRate, 1},
        {"avi_sound_2147483647hz", "lying_source.avi", TLie::SoundRate, 2147483647},
        {"avi_months_per_picture", "lying_source.avi", TLie::PictureDuration, kMonthsSeconds},
        {"webm_huge_picture", "lying_source.webm", TLie::KeyFramePicture, 13573, 8193},
        {"wav_gigabyte_info", "lying_source.wav", TLie::InfoTagSize, 0x7F000000},
        {"avi_gigabyte_info", "lying_source.avi", TLie::InfoTagSize, 0x71000000},
    };
    return files;
}

const TLyingFile& LyingFile(const std::string& name)
{
    for (const TLyingFile& file : LyingFiles())
        if (name == file.Name)
            return file;
    throw std::runtime_error("no lying file " + name);
}

std::string WriteLyingFile(const TLyingFile& file, const std::string& folder)
{
    const std::string source = file.Source;
    std::ifstream in(MediaPath(source), std::ios::binary);
    // A missing or unreadable source yields no bytes and raises below.
    TBytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (bytes.empty())
        throw std::runtime_error("cannot read " + source);
    switch (file.Lie) {
    case TLie::SoundRate: PatchSoundRate(bytes, source, file.Value); break;
    case TLie::PictureDuration: PatchPictureDuration(bytes, file.Value); break;
    case TLie::KeyFramePicture: PatchKeyFramePicture(bytes, file.Value, file.Value2); break;
    case TLie::InfoTagSize: PatchInfoTagSize(bytes, file.Value); break;
    }
    // The extension is the source's, from its last dot: wav_1hz from lying_source.wav becomes
    // wav_1hz.wav.
    const std::string path = folder + "/" + file.Name + source.substr(source.rfind('.'));
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // A stream that failed to open also fails here, so one check covers opening and writing.
    if (!out)
        throw std::runtime_error("cannot write " + path);
    return path;
}

}  // namespace tessaro::test
