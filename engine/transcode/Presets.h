// The built-in preset table and the translation of preset keys to the
// options today's libraries have.
#pragma once

#include <string>
#include <vector>

namespace tessaro {

struct TPresetSetting {
    std::string Key;
    std::string Value;
};

// One preset line as the options that stand for it now: "directpred" is
// "direct-pred", "cqp" is "qp", the partition flags become libx264's list of
// enabled partitions, and the retired "flags2" flags libx264's own switches.
std::vector<TPresetSetting> TranslatePresetKey(const std::string& key, const std::string& value);
// Whether Key belongs to the presets' vocabulary, so that an option missing
// from the libraries is skipped with a warning instead of failing the preset.
bool IsPresetVocabulary(const std::string& key);

int BuiltinPresetCount();
std::string BuiltinPresetName(int index);

}  // namespace tessaro
