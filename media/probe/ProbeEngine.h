// What the probe takes from the engine: component base, logger, loader and
// codec lock, file helpers, codec helpers and the engine's input I/O.
// TEMPORARY: stand-ins until the engine's own units are merged.
#pragma once

#include <cstdint>
#include <string>

#include "engine/loader/FFmpegApi.h"
#include "platform/core/Bitmap.h"
#include "platform/core/SyncObjects.h"

namespace tessaro {

class TFFBaseComponent {
public:
    explicit TFFBaseComponent(TFFBaseComponent* owner = nullptr) {}
    virtual ~TFFBaseComponent() = default;
};

enum class TLogLevel { llQuiet, llPanic, llFatal, llError, llWarning, llInfo, llVerbose, llDebug };
class TFFLogger {
public:
    void Log(const void* sender, TLogLevel level, const std::string& msg);
    TLogLevel LogLevel() const { return TLogLevel::llInfo; }
};
TFFLogger& FFLogger();

using TLibrarySet = unsigned;
constexpr TLibrarySet ProbeLibraries = (1u << ff::libAvcodec) | (1u << ff::libAvformat) |
                                       (1u << ff::libAvutil) | (1u << ff::libSwscale) | (1u << ff::libC);
class TFFmpegLoader {
public:
    void SetLibraryPath(const std::string& path) { path_ = path; }
    bool LoadSet(TLibrarySet set);
    bool LoadedSet(TLibrarySet set) const { return (loaded_ & set) == set; }
    bool Loaded(int index) const { return (loaded_ >> index) & 1; }
    const std::string& LastErrMsg() const { return lastErrMsg_; }

private:
    std::string path_, lastErrMsg_;
    unsigned loaded_ = 0;
};
TFFmpegLoader& FFmpegLoader();
extern TCriticalSection CodecLock;

bool WideFileExists(const std::string& name);
int64_t WideFileSize(const std::string& name);
std::string FileSizeToStr(int64_t size);
double UnixToDateTime(int64_t seconds);
std::string FormatDateTimeStr(const std::string& format, double dateTime);

std::string OpenErrorText(const std::string& fileName, int code);
std::string DurationToStr(int64_t duration);
std::string CodecNameText(const AVCodecParameters* parameters, bool encoder);
std::string GetMetadataValue(const AVDictionary* metadata, const std::string& key, const std::string& def);

struct TPictureConverter {
    TBitmap* Bitmap = nullptr;
    SwsContext* ToRGB = nullptr;
};
void ResetPictureConverter(TPictureConverter& converter);
bool PictureToBitmap(TPictureConverter& converter, uint8_t* const data[4], const int linesize[4], int pixFmt,
                     int height, int width);

std::string ToFFmpegFileName(const std::string& name);
std::string FFmpegFileNameToWide(const std::string& text);
// Opens FileName into the allocated Context; frees it on failure (as the library does).
int OpenInputFile(AVFormatContext** context, const std::string& fileName, const AVInputFormat* format);
void CloseInputFile(AVFormatContext** context);

}  // namespace tessaro
