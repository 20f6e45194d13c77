// What the probe takes from the engine: component base, logger, loader and
// codec lock, file helpers, codec helpers and the engine's input I/O.
// TEMPORARY: stand-ins until the engine's own units are merged.
#pragma once

#include <cstdint>
#include <string>

#include "engine/codec/FFmpegPtr.h"
#include "engine/core/DateTimeUtils.h"
#include "engine/core/FFBaseComponent.h"
#include "engine/core/FileUtils.h"
#include "engine/core/TextUtils.h"
#include "engine/loader/FFmpegApi.h"
#include "engine/io/FFmpegFileName.h"
#include "engine/io/FormatIO.h"
#include "engine/loader/FFmpegLoader.h"
#include "engine/logger/FFLogger.h"
#include "platform/core/Bitmap.h"
#include "platform/core/SyncObjects.h"

namespace tessaro {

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

}  // namespace tessaro
