/*
 * Tracks one batch through a member round and an optional join pass. In the member round,
 * TaskAdded maps each engine task to its planned task, and OutputSet collects each merge member's
 * temporary file under its group in MergeTemp. AllEnded decides whether a join pass follows.
 * GroupJoined and JoinPassReady then make the join tasks' group ids the engine index mapping.
 * Begin starts from Abandon's reset, and Close returns every temporary to delete and clears the
 * join flags.
 */
#include "rules/batch/BatchRun.h"

#include <algorithm>

namespace tessaro {

std::optional<int32_t> TEngineTaskIds::At(int index) const
{
    if (index < 0 || index >= Count())
        return std::nullopt;
    return ids_[static_cast<size_t>(index)];
}

void TBatchRun::Begin(TBatchPlan plan)
{
    // Resetting first ensures that nothing from an earlier batch survives into the new one.
    Abandon();
    plan_ = std::move(plan);
    for (const int32_t id : plan_.Merge_ID_LIST)
        MergeTemp.push_back({id, {}, false});
}

void TBatchRun::Abandon()
{
    EngineTaskIds.Clear();
    MergeTemp.clear();
    plan_ = {};
    engineTasks_.clear();
    joined_.clear();
    reservedNames_.clear();
    userStopped_ = false;
    failedCount_ = 0;
    notConvertedCount_ = 0;
}

bool TBatchRun::OutputNameReserved(const std::string& name) const
{
    return reservedNames_.count(name) > 0;
}

void TBatchRun::OutputSet(int32_t id, const std::string* temporaryFile)
{
    // During the join pass the id list is filled by JoinPassReady's Assign instead.
    if (!JoinPass)
        EngineTaskIds.Add(id);
    if (!temporaryFile)
        return;
    // Only a group seeded by Begin from Merge_ID_LIST collects files; a temporary for any other id
    // is dropped.
    const auto group = std::find_if(MergeTemp.begin(), MergeTemp.end(),
                                    [id](const TMergeTempGroup& g) { return g.GroupId == id; });
    if (group != MergeTemp.end())
        group->Files.push_back(*temporaryFile);
}

void TBatchRun::OutputTaken(const std::string& planned, const std::string& actual)
{
    if (planned == actual || actual.empty())
        return;
    // Renames every occurrence in every group, so JoinGroups and Close use the name that was
    // actually written.
    for (TMergeTempGroup& g : MergeTemp)
        std::replace(g.Files.begin(), g.Files.end(), planned, actual);
}

void TBatchRun::TaskAdded(int index, int planned)
{
    if (index < 0)
        return;
    // Grows the vector with -1 gaps, so an index skipped over stays unmapped and PlannedTaskAt
    // returns null for it.
    if (engineTasks_.size() <= static_cast<size_t>(index))
        engineTasks_.resize(static_cast<size_t>(index) + 1, -1);
    engineTasks_[static_cast<size_t>(index)] = planned;
}

void TBatchRun::MemberFailed(int group)
{
    if (group >= 0 && static_cast<size_t>(group) < MergeTemp.size())
        MergeTemp[static_cast<size_t>(group)].Failed = true;
}

const TPlannedTask* TBatchRun::PlannedTaskAt(int index) const
{
    if (index < 0 || static_cast<size_t>(index) >= engineTasks_.size())
        return nullptr;
    const int planned = engineTasks_[static_cast<size_t>(index)];
    return planned < 0 ? nullptr : &plan_.Tasks[static_cast<size_t>(planned)];
}

void TBatchRun::TaskEnded(int index, bool failed)
{
    // Join-pass tasks have no planned task, so their failures never mark a group.
    if (!failed || JoinPass)
        return;
    if (const TPlannedTask* task = PlannedTaskAt(index))
        MemberFailed(task->Group);
}

const char* TBatchRun::FinishedState(bool mergeGroup) const
{
    return mergeGroup && !JoinPass ? kStateWaiting : kStateDone;
}

const char* TBatchRun::EndedState(int index, bool mergeGroup, bool finished, bool failed) const
{
    // Failure is checked first, so a failed task returns to Ready whatever the other flags say.
    if (failed)
        return kStateReady;
    if (!finished)
        return nullptr;
    // A member of a group that already failed goes back to Ready rather than Waiting, because the
    // group will not be joined.
    if (mergeGroup && !JoinPass)
        if (const TPlannedTask* task = PlannedTaskAt(index);
            task && task->Group >= 0 && static_cast<size_t>(task->Group) < MergeTemp.size() &&
            MergeTemp[static_cast<size_t>(task->Group)].Failed)
            return kStateReady;
    return FinishedState(mergeGroup);
}

bool TBatchRun::RemembersOutput(int index) const
{
    // The join pass's tasks have no planned task: they write the joined files.
    const TPlannedTask* task = PlannedTaskAt(index);
    return !task || task->Group < 0;
}

TBatchEnd TBatchRun::AllEnded() const
{
    // StopConfirmed sets JoinPass, so after a stop the all-done event finishes the batch instead
    // of starting joins.
    return !MergeTemp.empty() && !JoinPass ? TBatchEnd::beStartJoinPass : TBatchEnd::beFinish;
}

std::vector<TJoinGroup> TBatchRun::JoinGroups() const
{
    std::vector<TJoinGroup> groups;
    for (const TMergeTempGroup& g : MergeTemp)
        groups.push_back({g.GroupId, g.Files, !g.Failed && !g.Files.empty()});
    return groups;
}

void TBatchRun::JoinGroupBegins()
{
    JoinOutputs = true;
    JoinPass = true;
}

void TBatchRun::JoinPassReady()
{
    // The member round's tasks are gone: the engine's indices are the join tasks'.
    EngineTaskIds.Assign(joined_);
    joined_.clear();
    plan_.Merge_ID_LIST.clear();
    engineTasks_.clear();
    JoinPass = true;
}

void TBatchRun::JoinFailed()
{
    // MergeTemp is kept, so Close still returns the temporaries for deletion.
    joined_.clear();
    plan_.Merge_ID_LIST.clear();
}

void TBatchRun::StopConfirmed()
{
    JoinPass = true;
    userStopped_ = true;
}

std::vector<std::string> TBatchRun::Close()
{
    std::vector<std::string> files;
    // Collects the files of every group, joined or failed, before the groups are cleared.
    for (const TMergeTempGroup& g : MergeTemp)
        files.insert(files.end(), g.Files.begin(), g.Files.end());
    MergeTemp.clear();
    plan_.Merge_ID_LIST.clear();
    JoinPass = false;
    JoinOutputs = false;
    return files;
}

}  // namespace tessaro
