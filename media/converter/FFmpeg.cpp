/*
 * Keeps a task's set-up and its per-slot records and probes, and turns that set-up into open files
 * twice: on the owner's thread for checking, and on the task's thread for the run. PlanInput and
 * PlanOutput first replay the earlier steps if their files were let go, then open or check the new
 * file and append a TPlannedFile. PlanOutput always releases every file afterwards.
 * OpenPlannedFiles replays the steps again with outputs created for real. OpenPlannedOutput may
 * rename a stored output record under outputRecordsLock_, the lock that OutputOptionsCopy takes
 * for the owner. Probes attach to input demuxers and are dropped in InputsClosing before those
 * close.
 */
#include "media/converter/FFmpeg.h"

#include <sys/stat.h>

#include "media/converter/OptionKnowledge.h"
#include "media/converter/OptionText.h"
#include "engine/logger/FFLogger.h"

namespace tessaro {

// Each per-slot vector has maxFiles null entries; at() below throws std::out_of_range for an index
// at or past maxFiles.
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
    // A warning is logged only when both name and value are non-empty and neither lookup knows the
    // name; every line still goes to ParseOption, unknown or not.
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

TOutputOptions TFFmpeg::OutputOptionsCopy(int index)
{
    std::lock_guard lock(outputRecordsLock_);
    // Copied under the lock, so a rename made by the task thread is seen whole or not at all; a
    // record missing for that slot is created with the defaults here.
    return StoredOutputOptions(index);
}

std::string TFFmpeg::PlannedOutputName(int index) const
{
    // Counts output steps only: for steps [in, out a, in, out b], index 1 returns b. Fewer outputs
    // than index+1 returns an empty string.
    for (const TPlannedFile& step : PlannedFiles)
        if (step.Output && index-- == 0)
            return step.FileName;
    return {};
}

void TFFmpeg::SetPlannedVerbose(int verbose)
{
    plannedVerbose_ = verbose;
    Verbose = verbose;
}

int TFFmpeg::PlannedCount(bool outputs) const
{
    int count = 0;
    for (const TPlannedFile& step : PlannedFiles)
        count += step.Output == outputs ? 1 : 0;
    return count;
}

// A job whose files were opened by hand has no set-up to count.
int TFFmpeg::PlannedOutputCount() const
{
    // With no planned steps the base class's count is used; PlannedInputCount follows the same
    // rule.
    return PlannedFiles.empty() ? TCustomFFmpeg::PlannedOutputCount() : PlannedCount(true);
}

int TFFmpeg::PlannedInputCount() const
{
    return PlannedFiles.empty() ? TCustomFFmpeg::PlannedInputCount() : PlannedCount(false);
}

std::string TFFmpeg::PlannedInputName(int index) const
{
    for (const TPlannedFile& step : PlannedFiles)
        if (!step.Output && index-- == 0)
            return step.FileName;
    return {};
}

void TFFmpeg::InputsClosing()
{
    // The probes read the demuxers that close now.
    for (auto& probe : InputProbes)
        probe.reset();
}

void TFFmpeg::EnsurePlanningFiles()
{
    if (planningOpen_ || PlannedFiles.empty())
        return;
    // The flag is set before the replay, so if the replay throws, a later ReleasePlanningFiles
    // still cleans up what it had opened. Nothing happens when files are already held or no step
    // exists yet.
    planningOpen_ = true;
    ReplayPlannedFiles(true);
}

bool TFFmpeg::PlanInput(const std::string& fileName, int slot, bool withOptions)
{
    EnsurePlanningFiles();
    if (withOptions)
        ApplyInputOptions(StoredInputOptions(slot));
    if (!OpenInputFile(fileName))
        return false;
    // Also set when there were no earlier steps, so this first input is released later.
    planningOpen_ = true;
    const TInputFile& input = *InputFiles.back();
    InputProbe(slot).Attach(input.Context.get());
    TPlannedFile step;
    step.FileName = fileName;
    step.WithOptions = withOptions;
    step.Facts = input.Facts;
    step.Duration = input.Context->duration;
    PlannedFiles.push_back(std::move(step));
    return true;
}

bool TFFmpeg::PlanOutput(const std::string& fileName, int slot, bool withOptions, bool join)
{
    // The guard's destructor runs on every exit, whether true, false or an exception: it undoes
    // check mode and lets every held file go. This is why the owner forgets the set-up task at
    // once.
    struct TRelease {
        TFFmpeg& task;
        ~TRelease()
        {
            task.CheckOutputsOnly = false;
            task.ReleasePlanningFiles();
        }
    } release{*this};
    EnsurePlanningFiles();
    planningOpen_ = true;
    if (withOptions)
        ApplyOutputOptions(StoredOutputOptions(slot));
    struct stat st {};
    // lstat fails only when nothing exists under the name, symlinks included; a free name makes
    // the real start create the output exclusively.
    const bool nameWasFree = ::lstat(fileName.c_str(), &st) != 0;
    CheckOutputsOnly = true;
    if (OpenOutputFile(fileName, join) < 0)
        return false;
    CheckOutputsOnly = false;
    if (withOptions)
        ApplyNewStreamOptions(StoredOutputOptions(slot));
    TPlannedFile step;
    step.Output = true;
    step.FileName = fileName;
    step.WithOptions = withOptions;
    step.Join = join;
    step.NameWasFree = nameWasFree;
    PlannedFiles.push_back(std::move(step));
    return true;
}

void TFFmpeg::ReleasePlanningFiles()
{
    if (!planningOpen_)
        return;
    planningOpen_ = false;
    Cleanup();
}

void TFFmpeg::OpenPlannedFiles()
{
    if (PlannedFiles.empty())
        return;
    // The files opened now belong to the run, not to the set-up, so ReleasePlanningFiles no longer
    // calls Cleanup on them.
    planningOpen_ = false;
    ReplayPlannedFiles(false);
}

void TFFmpeg::ReplayPlannedFiles(bool checkOnly)
{
    // The flags follow the owner's setters, also while this runs.
    ResetForPlannedFiles();
    Verbose = plannedVerbose_;
    // Separate counters give each step the slot of its kind in order, matching the numbering
    // PlanInput and PlanOutput used.
    int inputs = 0, outputs = 0;
    for (const TPlannedFile& step : PlannedFiles) {
        // Stopped meanwhile: no further file is opened or created.
        if (!checkOnly && StopRequested)
            return;
        if (step.Output)
            OpenPlannedOutput(step, outputs++, checkOnly);
        else
            OpenPlannedInput(step, inputs++);
    }
}

void TFFmpeg::OpenPlannedInput(const TPlannedFile& step, int slot)
{
    if (step.WithOptions)
        ApplyInputOptions(StoredInputOptions(slot));
    if (!OpenInputFile(step.FileName)) {
        // Another file under the planned name says so: it was replaced or cut.
        const TFileFacts now = LocalFileFacts(step.FileName);
        // Failure is set only when both the checked and the current facts are known and they
        // differ; the exception is thrown either way.
        if (step.Facts.Known && now.Known && !(now == step.Facts))
            Failure = {TFailureKind::fkInput, "the file changed after it was added and can no longer be read"};
        throw FFmpegException(LastErrMsg);
    }
    TInputFile& input = *InputFiles.back();
    input.PlannedFacts = step.Facts;
    input.PlannedDuration = step.Duration;
    InputProbe(slot).Attach(input.Context.get());
}

void TFFmpeg::OpenPlannedOutput(const TPlannedFile& step, int slot, bool checkOnly)
{
    bool join = false;
    if (step.WithOptions) {
        ApplyOutputOptions(StoredOutputOptions(slot));
        join = step.Join;
    }
    CheckOutputsOnly = checkOnly;
    // Exclusive creation applies only at the real start, and only for a name that was free when it
    // was checked.
    CreateOutputExclusively = !checkOnly && step.NameWasFree;
    const int result = OpenOutputFile(step.FileName, join);
    CheckOutputsOnly = false;
    CreateOutputExclusively = false;
    if (result < 0)
        throw FFmpegException(LastErrMsg);
    // The owner reads the name the output got (its record's) from now on.
    if (const std::string& taken = OutputFiles.back()->FileName; taken != step.FileName && step.WithOptions) {
        std::lock_guard lock(outputRecordsLock_);
        StoredOutputOptions(slot).FileName = taken;
    }
    if (step.WithOptions)
        ApplyNewStreamOptions(StoredOutputOptions(slot));
}

void TFFmpeg::ResetInputOptions(int index)
{
    // A null slot is left as it is; at() throws for an index out of range.
    if (auto& slot = InputOptionsList.at(index))
        InitInputOptions(*slot);
}

void TFFmpeg::ResetOutputOptions(int index)
{
    if (auto& slot = OutputOptionsList.at(index))
        InitOutputOptions(*slot);
}

}  // namespace tessaro
