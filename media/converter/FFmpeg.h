// TFFmpeg: one task of the conversion component. A job with, per input, the
// probe attached to its demuxer and the stored input record, and per output
// the stored output record. Built and read on the thread that owns the
// component; the job itself runs as TCustomFFmpeg describes.
//
// A task keeps its set-up (the files it was given, in order, with their
// records) and holds no file, demuxer, decoder or encoder while it waits:
// the owner's calls open its inputs and check its outputs, then let them go
// (ReleasePlanningFiles); the task opens them for real when it starts, on its
// own thread (OpenPlannedFiles), so a batch costs what its running task
// costs, whatever its length.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "media/converter/OptionRecords.h"
#include "engine/transcode/CustomFFmpeg.h"
#include "media/probe/AVProbe.h"

namespace tessaro {

// One file the task was set up with (AddTask, AddInputFile, SetOutputFile).
struct TPlannedFile {
    bool Output = false;
    std::string FileName;
    bool WithOptions = false;  // the stored record of its slot applies
    bool Join = false;         // an output that joins the inputs
    // An output whose name was free when it was checked: the task creates it
    // only if it still does not exist.
    bool NameWasFree = false;
    // An input as it was when it was checked.
    TFileFacts Facts;
    int64_t Duration = AV_NOPTS_VALUE;  // µs
};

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
    // A copy of the stored record of output Index (created with the defaults
    // on first use), safe while the task runs: its file name is the one the
    // task took when its planned name was found taken.
    TOutputOptions OutputOptionsCopy(int index);
    // The name output Index was planned under.
    std::string PlannedOutputName(int index) const;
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

    // ---- the set-up (the owner's thread, while the task waits) ---------------
    // The verbosity the task starts from each time its files open.
    void SetPlannedVerbose(int verbose);
    // One more input: the record of slot Slot applies when WithOptions. The
    // files of the earlier steps are opened again first when they were let
    // go. False with LastErrMsg (and Failure) when it cannot be opened.
    bool PlanInput(const std::string& fileName, int slot, bool withOptions);
    // One more output, checked and not created; every file the set-up holds
    // is let go afterwards, whatever the answer.
    bool PlanOutput(const std::string& fileName, int slot, bool withOptions, bool join);
    // Lets go of every file, demuxer, decoder and encoder the set-up opened.
    void ReleasePlanningFiles();
    bool HoldsPlanningFiles() const { return planningOpen_; }
    // The name of planned input Index (the task's first input for 0).
    std::string PlannedInputName(int index) const;

    std::vector<TPlannedFile> PlannedFiles;

    // ---- TCustomFFmpeg ------------------------------------------------------
    void OpenPlannedFiles() override;
    int PlannedOutputCount() const override;
    int PlannedInputCount() const override;
    void InputsClosing() override;

    std::vector<std::unique_ptr<TAVProbe>> InputProbes;
    std::vector<std::unique_ptr<TInputOptions>> InputOptionsList;
    std::vector<std::unique_ptr<TOutputOptions>> OutputOptionsList;

private:
    // A fresh job (preview flags kept) with the planned steps applied again:
    // outputs only checked (CheckOnly) or created. Raises on a failure.
    void ReplayPlannedFiles(bool checkOnly);
    void OpenPlannedInput(const TPlannedFile& step, int slot);
    void OpenPlannedOutput(const TPlannedFile& step, int slot, bool checkOnly);
    void EnsurePlanningFiles();
    int PlannedCount(bool outputs) const;

    bool planningOpen_ = false;
    int plannedVerbose_ = 1;
    // Guards the stored output records: the task's thread renames one while
    // the owner copies them.
    std::mutex outputRecordsLock_;
};

}  // namespace tessaro
