/*
 * Reads file facts from a metadata dictionary. Value treats a missing or empty entry as absent, so
 * each reader falls back to its second key or to a zero or empty result. Numbers come from the
 * leading digits only.
 */
#include "media/probe/FileMetadata.h"

#include <cctype>

#include "engine/loader/FFmpegApi.h"

namespace tessaro {

namespace {

const char* Value(const AVDictionary* metadata, const char* key)
{
    const AVDictionaryEntry* entry = ff::av_dict_get(metadata, key, nullptr, 0);
    return entry && entry->value && entry->value[0] ? entry->value : nullptr;
}

// The run of digits the text starts with (after blanks), at most MaxDigits.
int32_t LeadingNumber(const char* text, int maxDigits)
{
    // Only spaces are skipped; a sign or any other leading character gives 0.
    if (text == nullptr)
        return 0;
    while (*text == ' ')
        ++text;
    int32_t value = 0;
    // Nine digits at most, the track's limit, stay below INT32_MAX, so the value cannot overflow.
    for (int i = 0; i < maxDigits && std::isdigit(static_cast<unsigned char>(text[i])); ++i)
        value = value * 10 + (text[i] - '0');
    return value;
}

}  // namespace

int64_t MetadataTimestamp(const AVDictionary* metadata)
{
    const char* text = Value(metadata, "creation_time");
    int64_t microseconds = 0;
    // With 0 as its flag av_parse_time reads a date, giving microseconds since 1970; they are cut
    // to whole seconds.
    if (text == nullptr || ff::av_parse_time(&microseconds, text, 0) < 0)
        return 0;
    return microseconds / 1000000;
}

int32_t MetadataYear(const AVDictionary* metadata)
{
    const char* text = Value(metadata, "date");
    if (text == nullptr)
        text = Value(metadata, "year");
    // "2024", "2024-05-01" and "20240501" all give 2024.
    return LeadingNumber(text, 4);
}

int32_t MetadataTrack(const AVDictionary* metadata) { return LeadingNumber(Value(metadata, "track"), 9); }

std::string MetadataAuthor(const AVDictionary* metadata)
{
    const char* text = Value(metadata, "author");
    if (text == nullptr)
        text = Value(metadata, "artist");
    return text ? text : "";
}

}  // namespace tessaro
