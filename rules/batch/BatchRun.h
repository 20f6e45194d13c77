// The state of one batch from Start to the progress window's close: the
// plan, which engine task converts for which task, the merge members'
// temporary files, and the flags of the join pass. The four engine events
// advance it; the form reads its answers and updates the windows. Main
// thread only, no Qt.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "rules/batch/BatchPlan.h"

namespace tessaro {

// Engine task index to the id of the task its events mark: the root task,
// the group of a merge member, or the group a join task joins.
class TEngineTaskIds {
public:
    int Count() const { return static_cast<int>(ids_.size()); }
    std::optional<int32_t> At(int index) const;
    void Add(int32_t id) { ids_.push_back(id); }
    void Clear() { ids_.clear(); }
    void Assign(std::vector<int32_t> ids) { ids_ = std::move(ids); }

private:
    std::vector<int32_t> ids_;
};

// The temporary outputs of one merge group's members, in engine order.
struct TMergeTempGroup {
    int32_t GroupId = 0;
    std::vector<std::string> Files;
    // A member could not be opened or failed: the group is not joined.
    bool Failed = false;
};

// One group of the join pass and whether it is joined (every member
// converted into a file) or its parts are only removed.
struct TJoinGroup {
    int32_t GroupId = 0;
    std::vector<std::string> Files;
    bool Join = false;
};

// What follows the engine's all-done event.
enum class TBatchEnd { beStartJoinPass, beFinish };

class TBatchRun {
public:
    // A new batch: the plan's groups start with no temporary file.
    void Begin(TBatchPlan plan);
    // Start gave up (or never began): nothing of a batch is left.
    void Abandon();
    const TBatchPlan& Plan() const { return plan_; }

    // An engine task's output was set for task Id; a merge member's output is
    // a temporary file of Id's group. The join pass names no ids here.
    void OutputSet(int32_t id, const std::string* temporaryFile);
    // Planned task P became engine task Index.
    void TaskAdded(int index, int planned);
    // An engine task's output planned as Planned was created as Actual (the
    // name was found taken as the task ran): a member's temporary file is
    // known by its new name from now on.
    void OutputTaken(const std::string& planned, const std::string& actual);
    // A member of the group could not be opened: skipped, the group not joined.
    void MemberFailed(int group);
    // The planned task that engine task Index converts; null in the join pass
    // and for an index the batch did not add.
    const TPlannedTask* PlannedTaskAt(int index) const;

    // A task ended; a member round's failure fails its group.
    void TaskEnded(int index, bool failed);
    // The state a finished task's node takes.
    const char* FinishedState(bool mergeGroup) const;
    // The state the node of engine task Index takes when the task ends, after
    // TaskEnded: as FinishedState when it finished, except for a member of a
    // group that will not be joined; "Ready" when it failed (it is to be
    // converted again); null when it was stopped (the node keeps its state).
    const char* EndedState(int index, bool mergeGroup, bool finished, bool failed) const;
    // Whether engine task Index's output is one the user asked for (a file's
    // or a joined group's) and so the batch's output to show; a merge
    // member's temporary file never is.
    bool RemembersOutput(int index) const;
    TBatchEnd AllEnded() const;

    // The join pass: every group, in order.
    std::vector<TJoinGroup> JoinGroups() const;
    // A joined group's task is about to get its output.
    void JoinGroupBegins();
    // The join task of group Id is set up.
    void GroupJoined(int32_t id) { joined_.push_back(id); }
    // The join tasks are all set up: their events mark the groups.
    void JoinPassReady();
    // A join output could not be set: the batch ends here.
    void JoinFailed();

    // A task of the batch failed: at its set-up or while converting.
    void NoteFailure() { ++failedCount_; }
    int FailedCount() const { return failedCount_; }
    // A task of the batch ended unstarted while the batch went on to its
    // end (after a full disk the tasks behind it do).
    void NoteNotConverted() { ++notConvertedCount_; }
    int NotConvertedCount() const { return notConvertedCount_; }

    // An engine task's output got Name. No output file exists before its task
    // runs, so the names given so far count as taken for the ones after.
    void ReserveOutputName(const std::string& name) { reservedNames_.insert(name); }
    bool OutputNameReserved(const std::string& name) const;

    // The user confirmed stopping: the all-done event finishes the batch and
    // no after-done action runs.
    void StopConfirmed();
    bool UserStopped() const { return userStopped_; }
    // The progress window closed: the temporary files to delete; the groups
    // and the join flags are cleared.
    std::vector<std::string> Close();

    TEngineTaskIds EngineTaskIds;
    // Makes the option builders set the output's Join flag.
    bool JoinOutputs = false;
    // No merge hand-off follows the current pass.
    bool JoinPass = false;
    std::vector<TMergeTempGroup> MergeTemp;

private:
    TBatchPlan plan_;
    std::vector<int> engineTasks_;  // engine task index to planned task, -1 for none
    std::vector<int32_t> joined_;
    std::unordered_set<std::string> reservedNames_;
    bool userStopped_ = false;
    int failedCount_ = 0;
    int notConvertedCount_ = 0;
};

}  // namespace tessaro
