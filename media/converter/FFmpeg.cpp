#include "media/converter/FFmpeg.h"

#include "media/converter/OptionKnowledge.h"
#include "media/converter/OptionText.h"
#include "engine/logger/FFLogger.h"

namespace tessaro {

TFFmpeg::TFFmpeg(int maxFiles)
    : TCustomFFmpeg(maxFiles), InputProbes(maxFiles), InputOptionsList(maxFiles), OutputOptionsList(maxFiles)
{
}

TFFmpeg::~TFFmpeg()
{
    // The probes only read the job's demuxers: they go before the job closes them.
    InputProbes.clear();
    InputOptionsList.clear();
    OutputOptionsList.clear();
}

void TFFmpeg::ParseOptionText(const std::string& text, int group)
{
    ForEachOptionLine(text, group, [this](const std::string& name, const std::string& value) {
        if (!name.empty() && !value.empty() && !IsOptionName(name) && !GenericOptionKnown(name))
            FFLogger()->LogFmt(this, llWarning, "Unknown option \"%s\" (value \"%s\") ignored", name, value);
        ParseOption(name, value);
    });
}

TAVProbe& TFFmpeg::InputProbe(int index)
{
    auto& slot = InputProbes.at(index);
    if (!slot)
        slot = std::make_unique<TAVProbe>();
    return *slot;
}

TInputOptions& TFFmpeg::StoredInputOptions(int index)
{
    auto& slot = InputOptionsList.at(index);
    if (!slot)
        slot = std::make_unique<TInputOptions>();
    return *slot;
}

TOutputOptions& TFFmpeg::StoredOutputOptions(int index)
{
    auto& slot = OutputOptionsList.at(index);
    if (!slot)
        slot = std::make_unique<TOutputOptions>();
    return *slot;
}

void TFFmpeg::ResetInputOptions(int index)
{
    if (auto& slot = InputOptionsList.at(index))
        InitInputOptions(*slot);
}

void TFFmpeg::ResetOutputOptions(int index)
{
    if (auto& slot = OutputOptionsList.at(index))
        InitOutputOptions(*slot);
}

}  // namespace tessaro
