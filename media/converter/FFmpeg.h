// TFFmpeg: one task of the conversion component. A job with, per input, the
// probe attached to its demuxer and the stored input record, and per output
// the stored output record. Built and read on the thread that owns the
// component; the job itself runs as TCustomFFmpeg describes.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "media/converter/OptionRecords.h"
#include "engine/transcode/CustomFFmpeg.h"
#include "media/probe/AVProbe.h"

namespace tessaro {

class TFFmpeg : public TCustomFFmpeg {
public:
    explicit TFFmpeg(int maxFiles);
    ~TFFmpeg() override;

    // Applies the lines of Text that belong to Group through ParseOption, in
    // order. A line whose name nothing knows is logged as a warning.
    void ParseOptionText(const std::string& text, int group);

    // The probe of input Index, created on first use.
    TAVProbe& InputProbe(int index);
    // Stored records; created with the defaults on first use.
    TInputOptions& StoredInputOptions(int index);
    TOutputOptions& StoredOutputOptions(int index);
    bool HasStoredInputOptions(int index) const { return InputOptionsList.at(index) != nullptr; }
    bool HasStoredOutputOptions(int index) const { return OutputOptionsList.at(index) != nullptr; }
    // Resets a stored record to the defaults (nothing when none is stored).
    void ResetInputOptions(int index);
    void ResetOutputOptions(int index);

    // The record applied to the job before the input is opened.
    void ApplyInputOptions(const TInputOptions& options);
    // The record applied before the output is created: target, option text
    // groups 2, 1, 5, codecs, presets, fields, metadata, 3, frame size, 4, filters.
    void ApplyOutputOptions(const TOutputOptions& options);
    // After the output exists: option text group 0.
    void ApplyNewStreamOptions(const TOutputOptions& options);

    void ApplyTarget(const TOutputOptions& options);
    void ApplyOutputFields(const TOutputOptions& options);
    void ApplyMetadata(const TStreamInfo& metadata);

    std::vector<std::unique_ptr<TAVProbe>> InputProbes;
    std::vector<std::unique_ptr<TInputOptions>> InputOptionsList;
    std::vector<std::unique_ptr<TOutputOptions>> OutputOptionsList;
};

}  // namespace tessaro
