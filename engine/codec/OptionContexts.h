// Generic options of one converter job, collected by name before the real
// codec, format and scaler contexts exist, and copied into them later.
// Options that no generic context knows but an encoder or muxer does are kept,
// by media kind, in dictionaries for the chosen encoder or muxer.
// Belongs to one job and is used on the thread that applies its options.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "engine/codec/FFmpegPtr.h"

namespace tessaro {

// Media kinds in FFmpeg's order: video 0, audio 1, data 2, subtitle 3, attachment 4.
inline constexpr int OptionKindCount = 5;

// What a flags text did to the bits: "+loop" sets one and clears none.
struct TFlagChange {
    int64_t Set = 0;
    int64_t Clear = 0;
};

struct TOptionContexts {
    // Names of the generic options set so far, in order.
    std::vector<std::string> Names;
    // Flags options reach a real context as the change their texts made,
    // so an encoder keeps its own default bits ("+cgop" of libx264). By
    // context and option name.
    std::map<std::pair<const void*, std::string>, TFlagChange> FlagChanges;
    AVCodecContextPtr Codec[OptionKindCount];
    AVFormatContextOutputPtr Format;
    SwsContextPtr Scaler;
    // Options of encoders of each kind and of muxers, for avcodec_open2 and
    // avformat_write_header of the chosen one.
    AVDictionaryPtr CodecPrivate[OptionKindCount];
    AVDictionaryPtr FormatPrivate;
};

// Empties every field (a fresh record).
void InitOptionContexts(TOptionContexts& contexts);
// The per-kind default codec contexts, a format context, and a scaler from a
// 16x16 picture of pixel format 0 to the same with SwsFlags.
void AllocOptionContexts(TOptionContexts& contexts, int scalerFlags);
// Frees every context and dictionary and empties the name list.
void FreeOptionContexts(TOptionContexts& contexts);

// Sets a generic option by name; "ab", "vb", "sb"... address the "b" of the
// audio, video or subtitle context. Answers False for an empty name or value,
// an unknown name, or a rejected value (logged "Invalid value ...").
bool SetDefaultOption(TOptionContexts& contexts, const std::string& name, const std::string& value);

// Sets Name to Value on one of the contexts (Obj), keeping a flags option's
// change for ApplyOptionContexts. Answers av_opt_set's result.
int SetContextOption(TOptionContexts& contexts, void* obj, const std::string& name, const std::string& value);

// Copies every recorded option from Source into Target, where Source has it
// with all bits of Flags among the option's flags; a flags option applies the
// change its texts made.
void ApplyOptionContexts(const TOptionContexts& contexts, void* target, void* source, int flags);

// A copy of the dictionary of options for the chosen encoder of Kind, or the
// chosen muxer (empty when it has none).
AVDictionaryPtr CodecPrivateOptions(const TOptionContexts& contexts, int kind);
AVDictionaryPtr FormatPrivateOptions(const TOptionContexts& contexts);

}  // namespace tessaro
