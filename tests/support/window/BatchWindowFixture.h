// The main window and its progress window built headless as the program
// builds them, over a scratch program folder with the catalogue, the
// libraries and the Old Film overlay; a script answers every dialog.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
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
#include "platform/ui/UiScript.h"
#include "support/ScratchProgramFolder.h"
#include "support/TestMedia.h"

namespace tessaro::test {

class BatchWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        namespace fs = std::filesystem;
        programFolder_ = std::make_unique<TScratchProgramFolder>("batch_window");
        folder_ = programFolder_->Path();
        fs::create_directories(folder_ + "data");
        fs::copy_file(BinPath() + "/data/oldfilm.dat", folder_ + "data/oldfilm.dat");
        fs::copy_file(BinPath() + "/Complete.wav", folder_ + "Complete.wav");
        script = std::make_unique<TUiScript>();
        // The program's order: the main window, the progress window, the preferences.
        form = std::make_unique<TForm1>();
        ASSERT_TRUE(form->Created());
        Form_Convert = new TForm_Convert;
        Form_Preferences = new TForm_Preferences;
        Form_Preferences->Sound_complete->setChecked(false);
        form->BindAfterDoneMenu();
    }
    void TearDown() override
    {
        if (form)
            form->Converter().Stop(true);
        delete Form_Preferences;
        Form_Preferences = nullptr;
        delete Form_Convert;
        Form_Convert = nullptr;
        form.reset();
        script.reset();
        programFolder_.reset();
        ClearProfiles();
        Busy = false;
        PreviewFile.clear();
    }

    std::string Folder() const { return folder_; }
    std::string OutputFolder() const { return folder_ + "Output/"; }

    void AddFiles(const std::vector<std::string>& names)
    {
        std::vector<std::string> paths;
        for (const std::string& name : names)
            paths.push_back(MediaPath(name));
        script->ExpectPrompt(TPromptKind::pkOpenFiles, paths);
        form->ZofButton_addClick(form->ZofButton_add);
    }
    TTaskNode* Root(int i) const { return form->Tree1->RootAt(i); }
    TTree& Task(int i) const { return Root(i)->Data; }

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

    std::unique_ptr<TUiScript> script;
    std::unique_ptr<TForm1> form;

private:
    std::unique_ptr<TScratchProgramFolder> programFolder_;
    std::string folder_;
};

}  // namespace tessaro::test
