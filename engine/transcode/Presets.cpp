// Presets: lists of key=value lines applied like options. Sixteen are built
// in; any other is read from a file. The built-in texts keep the keys of the
// libraries they were written for; TranslatePresetKey maps them to today's.
#include <algorithm>
#include <cstring>
#include <fstream>
#include <sstream>

#include <sys/stat.h>

#include "engine/transcode/CustomFFmpeg.h"
#include "engine/logger/FFLogger.h"
#include "engine/transcode/Presets.h"

namespace tessaro {
namespace {

// One built-in preset: a name that FindBuiltinPreset matches without regard to case, and a text of
// newline-ended key=value lines in the form ApplyPresetText reads.
struct TOptionsPreset {
    const char* Name;
    const char* Text;
};

// clang-format off
const TOptionsPreset kBuiltinPresets[] = {
    {"libx264-baseline", "coder=0\nbf=0\nflags2=-wpred-dct8x8+mbtree\nwpredp=0\n"},
    {"libx264-default", "coder=1\nflags=+loop\ncmp=+chroma\npartitions=+parti8x8+parti4x4+partp8x8+partb8x8\nme_method=hex\nsubq=7\nme_range=16\ng=250\nkeyint_min=25\nsc_threshold=40\ni_qfactor=0.71\nb_strategy=1\nqcomp=0.6\nqmin=10\nqmax=51\nqdiff=4\nbf=3\nrefs=3\ndirectpred=1\ntrellis=1\nflags2=+mixed_refs+wpred+dct8x8+fastpskip+mbtree\nwpredp=2\n"},
    {"libx264-fastfirstpass", "coder=1\nflags=+loop\ncmp=+chroma\npartitions=-parti8x8-parti4x4-partp8x8-partp4x4-partb8x8\nme_method=dia\nsubq=2\nme_range=16\ng=250\nkeyint_min=25\nsc_threshold=40\ni_qfactor=0.71\nb_strategy=1\nqcomp=0.6\nqmin=10\nqmax=51\nqdiff=4\nbf=3\nrefs=1\ndirectpred=3\ntrellis=0\nflags2=-bpyramid-wpred-mixed_refs-dct8x8+fastpskip+mbtree\nwpredp=2\n"},
    {"libx264-hq", "coder=1\nflags=+loop\ncmp=+chroma\npartitions=+parti8x8+parti4x4+partp8x8+partb8x8\nme_method=umh\nsubq=8\nme_range=16\ng=250\nkeyint_min=25\nsc_threshold=40\ni_qfactor=0.71\nb_strategy=2\nqcomp=0.6\nqmin=10\nqmax=51\nqdiff=4\nbf=3\nrefs=4\ndirectpred=3\ntrellis=1\nflags2=+wpred+mixed_refs+dct8x8+fastpskip+mbtree\nwpredp=2\n"},
    {"libx264-ipod320", "coder=0\nbf=0\nflags2=-wpred-dct8x8+mbtree\nlevel=13\nmaxrate=768000\nbufsize=3000000\nwpredp=0\n"},
    {"libx264-ipod640", "coder=0\nbf=0\nrefs=1\nflags2=-wpred-dct8x8+mbtree\nlevel=30\nmaxrate=10000000\nbufsize=10000000\nwpredp=0\n"},
    {"libx264-lossless_fast", "coder=0\nflags=+loop\ncmp=+chroma\npartitions=-parti8x8+parti4x4+partp8x8-partp4x4-partb8x8\nme_method=hex\nsubq=3\nme_range=16\ng=250\nkeyint_min=25\nsc_threshold=40\ni_qfactor=0.71\nb_strategy=1\nqcomp=0.6\nqmin=10\nqmax=51\nqdiff=4\ndirectpred=1\nflags2=+fastpskip+mbtree\ncqp=0\nwpredp=0\n"},
    {"libx264-lossless_max", "coder=1\nflags=+loop\ncmp=+chroma\npartitions=+parti8x8+parti4x4+partp8x8+partp4x4-partb8x8\nme_method=esa\nsubq=8\nme_range=16\ng=250\nkeyint_min=25\nsc_threshold=40\ni_qfactor=0.71\nb_strategy=1\nqcomp=0.6\nqmin=10\nqmax=51\nqdiff=4\nrefs=16\ndirectpred=1\nflags2=+mixed_refs+dct8x8+fastpskip+mbtree\ncqp=0\nwpredp=2\n"},
    {"libx264-lossless_medium", "coder=1\nflags=+loop\ncmp=+chroma\npartitions=-parti8x8+parti4x4+partp8x8+partp4x4-partb8x8\nme_method=hex\nsubq=5\nme_range=16\ng=250\nkeyint_min=25\nsc_threshold=40\ni_qfactor=0.71\nb_strategy=1\nqcomp=0.6\nqmin=10\nqmax=51\nqdiff=4\ndirectpred=1\nflags2=+fastpskip+mbtree\ncqp=0\nwpredp=2\n"},
    {"libx264-lossless_slow", "coder=1\nflags=+loop\ncmp=+chroma\npartitions=+parti8x8+parti4x4+partp8x8+partp4x4-partb8x8\nme_method=umh\nsubq=6\nme_range=16\ng=250\nkeyint_min=25\nsc_threshold=40\ni_qfactor=0.71\nb_strategy=1\nqcomp=0.6\nqmin=10\nqmax=51\nqdiff=4\nrefs=2\ndirectpred=1\nflags2=+dct8x8+fastpskip+mbtree\ncqp=0\nwpredp=2\n"},
    {"libx264-lossless_slower", "coder=1\nflags=+loop\ncmp=+chroma\npartitions=+parti8x8+parti4x4+partp8x8+partp4x4-partb8x8\nme_method=umh\nsubq=8\nme_range=16\ng=250\nkeyint_min=25\nsc_threshold=40\ni_qfactor=0.71\nb_strategy=1\nqcomp=0.6\nqmin=10\nqmax=51\nqdiff=4\nrefs=4\ndirectpred=1\nflags2=+mixed_refs+dct8x8+fastpskip+mbtree\ncqp=0\nwpredp=2\n"},
    {"libx264-lossless_ultrafast", "coder=0\nflags=+loop\ncmp=+chroma\npartitions=-parti8x8-parti4x4-partp8x8-partp4x4-partb8x8\nme_method=dia\nsubq=0\nme_range=16\ng=250\nkeyint_min=25\nsc_threshold=40\ni_qfactor=0.71\nb_strategy=1\nqcomp=0.6\nqmin=10\nqmax=51\nqdiff=4\ndirectpred=1\nflags2=+fastpskip+mbtree\ncqp=0\n"},
    {"libx264-main", "flags2=-dct8x8+mbtree\n"},
    {"libx264-max", "coder=1\nflags=+loop\ncmp=+chroma\npartitions=+parti8x8+parti4x4+partp8x8+partp4x4+partb8x8\nme_method=tesa\nsubq=10\nme_range=24\ng=250\nkeyint_min=25\nsc_threshold=40\ni_qfactor=0.71\nb_strategy=2\nqcomp=0.6\nqmin=10\nqmax=51\nqdiff=4\nbf=3\nrefs=16\ndirectpred=3\ntrellis=2\nflags2=+wpred+mixed_refs+dct8x8-fastpskip+mbtree\nwpredp=2\n"},
    {"libx264-normal", "coder=1\nflags=+loop\ncmp=+chroma\npartitions=+parti8x8+parti4x4+partp8x8+partb8x8\nme_method=hex\nsubq=6\nme_range=16\ng=250\nkeyint_min=25\nsc_threshold=40\ni_qfactor=0.71\nb_strategy=1\nqcomp=0.6\nqmin=10\nqmax=51\nqdiff=4\nbf=3\nrefs=2\ndirectpred=3\ntrellis=0\nflags2=+wpred+dct8x8+fastpskip+mbtree\nwpredp=2\n"},
    {"libx264-slowfirstpass", "coder=1\nflags=+loop\ncmp=+chroma\npartitions=+parti8x8+parti4x4+partp8x8+partb8x8\nme_method=hex\nsubq=6\nme_range=16\ng=250\nkeyint_min=25\nsc_threshold=40\ni_qfactor=0.71\nb_strategy=2\nqcomp=0.6\nqmin=10\nqmax=51\nqdiff=4\nbf=3\nrefs=1\ndirectpred=3\ntrellis=0\nflags2=+wpred+dct8x8+fastpskip+mbtree\nwpredp=2\n"},
};
// clang-format on

bool SameText(const std::string& a, const std::string& b)
{
    // Compares byte by byte without regard to case, so "LIBX264-HQ" equals "libx264-hq"; the
    // length test comes first so std::equal never reads past the end of b.
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return std::tolower(x) == std::tolower(y); });
}

// Space and every control byte count as blank; the unsigned cast keeps bytes above 127 from
// turning negative and counting as blank.
bool IsBlankOrControl(char c) { return static_cast<unsigned char>(c) <= ' '; }

// Strips blanks from both ends; a text of blanks only gives an empty string, because first and
// last meet.
std::string TrimText(const std::string& text)
{
    size_t first = 0, last = text.size();
    while (first < last && IsBlankOrControl(text[first]))
        ++first;
    while (last > first && IsBlankOrControl(text[last - 1]))
        --last;
    return text.substr(first, last - first);
}

// "+a-b+c" as (sign, name) pairs.
std::vector<std::pair<char, std::string>> SplitFlags(const std::string& value)
{
    std::vector<std::pair<char, std::string>> flags;
    size_t i = 0;
    // A name without a leading sign counts as enabled, so "x-y" gives ('+', "x") and ('-', "y").
    while (i < value.size()) {
        char sign = '+';
        if (value[i] == '+' || value[i] == '-')
            sign = value[i++];
        size_t end = value.find_first_of("+-", i);
        if (end == std::string::npos)
            end = value.size();
        // A sign followed at once by another sign or by the end has no name and is dropped: "+-a"
        // yields only ('-', "a").
        if (end > i)
            flags.emplace_back(sign, value.substr(i, end - i));
        i = end;
    }
    return flags;
}

// Keys of the built-in presets' vocabulary that may exist nowhere any more
// (libx264's own options are there only when libx264 is the encoder).
const char* const kPresetVocabulary[] = {"coder", "wpredp", "partitions", "me_method", "sc_threshold",
                                         "b_strategy", "direct-pred", "qp", "mixed-refs", "weightb",
                                         "8x8dct", "fast-pskip", "mbtree", "b-pyramid", "flags2"
                                        };

}  // namespace

// Returns the settings for one preset line. A key it does not handle comes back unchanged as a
// single setting, and a flags2 line may give several settings or none.
std::vector<TPresetSetting> TranslatePresetKey(const std::string& key, const std::string& value)
{
    if (key == "directpred")
        return {{"direct-pred", value}};
    if (key == "cqp")
        return {{"qp", value}};
    if (key == "partitions") {
        static const std::pair<const char*, const char*> names[] = {
            {"parti8x8", "i8x8"}, {"parti4x4", "i4x4"}, {"partp8x8", "p8x8"}, {"partp4x4", "p4x4"}, {"partb8x8", "b8x8"}};
        std::string list;
        bool translated = false;
        // Each known partition flag marks the value as translated, but only enabled ones enter the
        // list: "+parti8x8+parti4x4-partp8x8" becomes "i8x8,i4x4". Unknown flags are dropped once
        // any known one appears.
        for (auto& [sign, flag] : SplitFlags(value)) {
            for (auto& [old, now] : names) {
                if (flag != old)
                    continue;
                translated = true;
                if (sign == '+')
                    list += (list.empty() ? "" : ",") + std::string(now);
            }
        }
        // A value with no known flag at all, such as "+foo", passes through untouched so that the
        // option layer can judge it.
        if (!translated)
            return {{key, value}};
        // When every known flag is disabled the list stays empty, which becomes "none".
        return {{"partitions", list.empty() ? "none" : list}};
    }
    if (key == "flags2") {
        static const std::pair<const char*, const char*> names[] = {
            {"mixed_refs", "mixed-refs"}, {"wpred", "weightb"}, {"dct8x8", "8x8dct"},
            {"fastpskip", "fast-pskip"}, {"mbtree", "mbtree"}, {"bpyramid", "b-pyramid"}};
        std::vector<TPresetSetting> settings;
        std::string rest;
        // Example: "-bpyramid-wpred+mbtree+foo" gives b-pyramid=none, weightb=0 and mbtree=1, with
        // "+foo" kept for flags2.
        for (auto& [sign, flag] : SplitFlags(value)) {
            const char* own = nullptr;
            for (auto& [old, now] : names)
                if (flag == old)
                    own = now;
            // Flags outside the table stay together in one flags2 value, with their signs and in
            // their order.
            if (own == nullptr) {
                rest += sign + flag;
            } else if (std::strcmp(own, "b-pyramid") == 0) {
                settings.push_back({own, sign == '+' ? "normal" : "none"});
            } else {
                settings.push_back({own, sign == '+' ? "1" : "0"});
            }
        }
        // The leftover flags2 setting goes first, before the switches. A value with no flags at
        // all returns an empty list, and the line then applies nothing.
        if (!rest.empty())
            settings.insert(settings.begin(), {"flags2", rest});
        return settings;
    }
    return {{key, value}};
}

// Matches exactly and with case, against keys that have already been through TranslatePresetKey.
bool IsPresetVocabulary(const std::string& key)
{
    for (const char* known : kPresetVocabulary)
        if (key == known)
            return true;
    return false;
}

// BuiltinPresetName expects 0 <= index < BuiltinPresetCount(), because the array is indexed
// without a check.
int BuiltinPresetCount() { return static_cast<int>(std::size(kBuiltinPresets)); }
std::string BuiltinPresetName(int index) { return kBuiltinPresets[index].Name; }

// Searches in order and the first case-insensitive match wins. An empty result means not found,
// which callers can rely on because every built-in text is non-empty.
std::string TCustomFFmpeg::FindBuiltinPreset(const std::string& name)
{
    for (const auto& preset : kBuiltinPresets)
        if (SameText(name, preset.Name))
            return preset.Text;
    return "";
}

// An empty kind or name does nothing. Only the first letter of kind counts: 'f' reads name as a
// file, and any other letter tries the built-ins first, then the file.
void TCustomFFmpeg::ApplyPreset(const std::string& kind, const std::string& name)
{
    if (kind.empty() || name.empty())
        return;
    std::string label = name;
    std::string text;
    bool found = false;
    if (kind[0] != 'f') {
        text = FindBuiltinPreset(name);
        found = !text.empty();
        // The second try prefixes the name with the current codec of the kind, so vpre=hq with
        // video codec "libx264" finds "libx264-hq". A kind other than 'v' or 'a' uses the subtitle
        // codec.
        if (!found) {
            if (kind[0] == 'v' && !VideoCodecName.empty())
                label = VideoCodecName + "-" + name;
            else if (kind[0] == 'a' && !AudioCodecName.empty())
                label = AudioCodecName + "-" + name;
            else if (!SubtitleCodecName.empty())
                label = SubtitleCodecName + "-" + name;
            text = FindBuiltinPreset(label);
            found = !text.empty();
        }
    }
    // The file path is always the bare name, never the prefixed label; label only names the source
    // in messages.
    if (!found) {
        struct stat info {};
        if (stat(name.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
            throw FFmpegException(Format("Preset \"%s\" not found", name));
        // Binary mode keeps carriage returns, which ApplyPresetText folds into line ends itself.
        std::ifstream file(name, std::ios::binary);
        std::ostringstream content;
        content << file.rdbuf();
        text = content.str();
    }
    ApplyPresetText(label, text);
}

// Lines are applied in order, so an error on a later line leaves the earlier ones applied.
void TCustomFFmpeg::ApplyPresetText(const std::string& label, const std::string& text)
{
    std::string body = TrimText(text);
    std::string normalised;
    normalised.reserve(body.size());
    // Turns both CR LF and a lone CR into LF: "a=1\r\nb=2\rc=3" yields three lines.
    for (size_t i = 0; i < body.size(); ++i) {
        if (body[i] == '\r') {
            normalised += '\n';
            if (i + 1 < body.size() && body[i + 1] == '\n')
                ++i;
        } else {
            normalised += body[i];
        }
    }
    std::istringstream lines(normalised);
    std::string line;
    while (std::getline(lines, line)) {
        line = TrimText(line);
        if (line.empty())
            continue;
        // Splits at the first '=', so "x=y=z" is key "x" with value "y=z". A line with no '=' or
        // with an empty side throws.
        size_t equal = line.find('=');
        std::string key = equal == std::string::npos ? line : line.substr(0, equal);
        std::string value = equal == std::string::npos ? "" : line.substr(equal + 1);
        if (key.empty() || value.empty())
            throw FFmpegException(Format("%s: Invalid syntax: \"%s\"", label, line));
        // Codec keys skip translation and set the job's codec directly, matched without regard to
        // case.
        if (SameText(key, "acodec")) {
            SetAudioCodec(value);
            continue;
        }
        if (SameText(key, "vcodec")) {
            SetVideoCodec(value);
            continue;
        }
        if (SameText(key, "scodec")) {
            SetSubtitleCodec(value);
            continue;
        }
        // Blanks around "=" belong to the key and value, and no option has them.
        bool padded = IsBlankOrControl(key.back()) || IsBlankOrControl(value.front());
        for (const auto& setting : TranslatePresetKey(key, value)) {
            // A true result from SetDefaultOption means the setting was taken. Otherwise the
            // vocabulary test decides between a warning and an error.
            if (!padded && SetDefaultOption(setting.Key, setting.Value))
                continue;
            if (!padded && IsPresetVocabulary(setting.Key)) {
                FFLogger()->LogFmt(this, llWarning, "%s: option \"%s\" exists no more, skipped", label,
                          setting.Key);
                continue;
            }
            // One line can translate into several settings, so the settings before the failing one
            // are already set when this throws.
            throw FFmpegException(Format("%s: Invalid option or argument: \"%s\", parsed as \"%s\" = \"%s\"", label,
                                         line, key, value));
        }
    }
}

}  // namespace tessaro
