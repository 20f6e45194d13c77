// The reset of the program's globals after a start, some use and the end.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "app/startup/ProgramGlobals.h"
#include "app/startup/StartupForms.h"
#include "editing/clip/ClipDialog.h"
#include "editing/effects/OldFilmLines.h"
#include "forms/Form_About.h"
#include "forms/Form_Preferences.h"
#include "platform/ui/UiScript.h"
#include "rules/player/PlayerPanelState.h"
#include "rules/preferences/SavedPreferences.h"
#include "rules/profiles/Profiles.h"
#include "rules/tasks/MergeLists.h"
#include "rules/tasks/TaskGlobals.h"
#include "rules/tasks/TTree.h"
#include "support/ScratchProgramFolder.h"

namespace tessaro {
namespace {

TEST(ProgramGlobals, TheResetPutsEveryGlobalBackAsAFreshStartFindsIt)
{
    // The scratch folder gives the startup forms a program folder to load from, so CreateAll can
    // fill Profiles.
    test::TScratchProgramFolder folder("globals");
    TUiScript script;
    TTree task;
    {
        TStartupFormSet forms;
        ASSERT_NE(forms.CreateAll(StartupForms()), nullptr);
        ASSERT_FALSE(Profiles.empty());
        Busy = true;
        NextTaskId = 7;
        CurrentTask = &task;
        PreviewFile = "/clips/a.avi";
        SavedPreferences.AfterDone = 2;
        SavedPreferences.Snapshot = "/pictures";
        PreviewDuration = 5000000;
        Seeking = PausedForSeek = true;
        ClipRangeStart = 1000;
        ClipRangeEnd = 2000;
        ClipLength = 1000;
        DefaultProfile = 3;
        // These two are heap-owned globals, and the reset must leave them null.
        MergeGroupRecords = std::make_unique<std::vector<TMergedItem>>(1);
        OldFilmLines = std::make_unique<TOldFilmLineList>();
    }
    // A form a test made by hand and left in its variable.
    TForm_About about;
    // The variable points at a stack object. The reset must leave the variable null, while the
    // object is still destroyed by its own scope at the end of the test.
    Form_About = &about;
    // The profiles outlive the forms: only the reset clears them.
    EXPECT_FALSE(Profiles.empty());

    ResetProgramGlobals();

    // Each check is paired with a name, so that a failed expectation below reports which global
    // the reset missed.
    const std::pair<const char*, std::function<bool()>> atStart[] = {
        {"Busy", [] { return !Busy; }},
        {"NextTaskId", [] { return NextTaskId == 0; }},
        {"CurrentTask", [] { return CurrentTask == nullptr; }},
        {"PreviewFile", [] { return PreviewFile.empty(); }},
        {"SharedProbe", [] { return SharedProbe == nullptr; }},
        {"MergeGroupRecords", [] { return MergeGroupRecords == nullptr; }},
        {"OldFilmLines", [] { return OldFilmLines == nullptr; }},
        {"Profiles", [] { return Profiles.empty() && LastBuiltinProfile == -1 && DefaultProfile == 0; }},
        {"SavedPreferences", [] { return SavedPreferences.AfterDone == 0 && SavedPreferences.Snapshot.empty(); }},
        {"PreviewDuration", [] { return PreviewDuration == 0; }},
        {"Seeking", [] { return !Seeking && !PausedForSeek; }},
        {"ClipRange", [] { return ClipRangeStart == 0 && ClipRangeEnd == 0 && ClipLength == 0; }},
        {"Form_About", [] { return Form_About == nullptr; }},
        {"Form_Preferences", [] { return Form_Preferences == nullptr; }},
    };
    // All checks run even after a failure, so a single run lists every global that was not reset.
    for (const auto& [name, check] : atStart)
        EXPECT_TRUE(check()) << name;
}

}  // namespace
}  // namespace tessaro
