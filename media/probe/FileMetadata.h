// File facts that the demuxer context no longer carries as fields (time stamp,
// year, track, author) read from its metadata instead.
#pragma once

#include <cstdint>
#include <string>

#include "engine/loader/FFmpegHeaders.h"

namespace tessaro {

// "creation_time" as seconds since 1970; 0 when absent or unreadable.
int64_t MetadataTimestamp(const AVDictionary* metadata);
// The leading number of "date", else of "year"; 0 when absent.
int32_t MetadataYear(const AVDictionary* metadata);
// The leading number of "track" ("3/12" is 3); 0 when absent.
int32_t MetadataTrack(const AVDictionary* metadata);
// "author", else "artist"; empty when neither is set.
std::string MetadataAuthor(const AVDictionary* metadata);

}  // namespace tessaro
