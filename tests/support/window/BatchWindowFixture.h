// The main window and its progress window built headless as the program
// builds them, over a scratch program folder with the catalogue, the
// libraries, the Old Film lines and the chime; the chime stays off.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/Form1.h"
#include "rules/panel/PanelValues.h"
#include "rules/profiles/Profiles.h"
#include "rules/tasks/TaskGlobals.h"
#include "editing/effects/OldFilmLines.h"
#include "media/converter/FFConverter.h"
#include "forms/Form_Convert.h"
#include "forms/Form_Preferences.h"
#include "platform/core/ProgramFolder.h"
#include "support/TestMedia.h"
#include "support/window/WindowTest.h"

namespace tessaro::test {

class BatchWindowTest : public WindowTest {
protected:
    BatchWindowTest() : WindowTest("batch_window", {.OldFilm = true, .Chime = true}) {}

    void SetUp() override
    {
        WindowTest::SetUp();
        if (HasFatalFailure())
            return;
        Form_Preferences->Sound_complete->setChecked(false);
        form->BindAfterDoneMenu();
    }

    std::string OutputFolder() const { return Folder() + "Output/"; }

    static int32_t ProfileNamed(const std::string& name)
    {
        for (size_t i = 0; i < Profiles.size(); ++i)
            if (Profiles[i].Name == name)
                return static_cast<int32_t>(i);
        ADD_FAILURE() << "no profile " << name;
        return -1;
    }
    static void ApplyProfileTo(TTree& task, const std::string& name)
    {
        const int32_t p = ProfileNamed(name);
        CopyProfileIntoTask(task, p, Profiles[static_cast<size_t>(p)]);
    }

    // A merge group of the roots given, as the merge dialog leaves it.
    TTaskNode* MakeMergeGroup(const std::string& name, const std::vector<int>& roots, const std::string& profile)
    {
        TTree group;
        group.IsMergeGroup = true;
        group.SourceFile = group.Caption = group.OutputName = name;
        group.TaskId = TakeTaskId();
        group.HasVideo = true;
        group.Duration = 0;
        for (int r : roots)
            group.Duration += Task(r).Duration;
        ApplyProfileTo(group, profile);
        TTaskNode* node = form->Tree1->AddRoot(group);
        for (int r : roots) {
            TTree member = Task(r);
            member.TaskId = TakeTaskId();
            form->Tree1->AddChild(node, member, false);
        }
        return node;
    }

    // Runs the start command; Inside runs in the progress window's modal loop
    // once the batch has started, and answers whether the loop goes on.
    void StartBatch(std::function<int(TForm_Convert&)> inside = {})
    {
        script->OnModal("Form_Convert", [inside](TForm& f) {
            return inside ? inside(static_cast<TForm_Convert&>(f)) : mrNone;
        });
        form->ZofButton_RUNClick(form->ZofButton_RUN);
    }
};

}  // namespace tessaro::test
