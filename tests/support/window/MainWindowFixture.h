// The main window built headless as the program builds it: a scratch program
// folder with the shipped catalogue and the libraries, the real probe and
// player, and a script answering every dialog.
#pragma once

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTest>

#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include "app/Form1.h"
#include "rules/profiles/Profiles.h"
#include "rules/tasks/TaskGlobals.h"
#include "platform/core/ProgramFolder.h"
#include "platform/ui/UiScript.h"
#include "support/ScratchProgramFolder.h"
#include "support/TestMedia.h"

namespace tessaro::test {

class MainWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        programFolder_ = std::make_unique<TScratchProgramFolder>("main_window");
        folder_ = programFolder_->Path();
        script = std::make_unique<TUiScript>();
        form = std::make_unique<TForm1>();
        ASSERT_TRUE(form->Created());
    }
    void TearDown() override
    {
        form.reset();
        script.reset();
        programFolder_.reset();
        ClearProfiles();
        Busy = false;
        PreviewFile.clear();
    }

    std::string Folder() const { return folder_; }
    std::string SetupIni() const { return folder_ + "Setup.ini"; }

    // The files as the user picks them in the add dialog.
    void AddFiles(const std::vector<std::string>& names)
    {
        std::vector<std::string> paths;
        for (const std::string& name : names)
            paths.push_back(name.find('/') == std::string::npos ? MediaPath(name) : name);
        script->ExpectPrompt(TPromptKind::pkOpenFiles, paths);
        form->ZofButton_addClick(form->ZofButton_add);
    }
    TTaskNode* Root(int i) const { return form->Tree1->RootAt(i); }
    TTree& Task(int i) const { return Root(i)->Data; }
    std::string Column(TTaskNode* node, int column) const { return node->text(column).toStdString(); }

    // A profile item by its path in the menu: category caption, profile caption.
    QAction* ProfileItem(const QString& category, const QString& profile) const
    {
        for (QAction* c : form->PROMenu->actions())
            if (c->text() == category && c->menu())
                for (QAction* p : c->menu()->actions())
                    if (p->text() == profile)
                        return p;
        return nullptr;
    }
    QMenu* Category(const QString& caption) const
    {
        for (QAction* c : form->PROMenu->actions())
            if (c->text() == caption)
                return c->menu();
        return nullptr;
    }
    int32_t ProfileIndexOf(const QAction* item) const { return item->objectName().mid(1).toInt(); }

    // Runs queued events until Done answers true, for at most five seconds.
    template <typename Done>
    bool RunEventsUntil(Done done)
    {
        return QTest::qWaitFor(done, 5000);
    }

    std::unique_ptr<TUiScript> script;
    std::unique_ptr<TForm1> form;

private:
    std::unique_ptr<TScratchProgramFolder> programFolder_;
    std::string folder_;
};

}  // namespace tessaro::test
