// The program's forms built headless as its start-up builds them: every form
// of the start-up list in its order, the splash freed as the program frees
// it, over a scratch program folder, with a script answering every dialog.
// Tear-down closes the main window, frees the forms the way the program's
// end does and puts the program's globals back as a new start finds them.
#pragma once

#include <gtest/gtest.h>

#include <QTest>

#include <memory>
#include <string>
#include <vector>

#include "app/Form1.h"
#include "app/startup/StartupForms.h"
#include "platform/ui/UiScript.h"
#include "support/ScratchProgramFolder.h"

namespace tessaro::test {

// The main window as a test holds it: the one the start-up made, or one the
// test made to stand for a later start of the program (then owned here).
class TMainWindowHandle {
public:
    TForm1* get() const { return window_; }
    TForm1* operator->() const { return window_; }
    TForm1& operator*() const { return *window_; }
    explicit operator bool() const { return window_ != nullptr; }

    // Frees the window now, without its close.
    void reset();
    TMainWindowHandle& operator=(std::unique_ptr<TForm1> window);

private:
    friend class WindowTest;
    TStartupFormSet* forms_ = nullptr;
    TForm1* window_ = nullptr;
    std::unique_ptr<TForm1> own_;
};

class WindowTest : public ::testing::Test {
protected:
    explicit WindowTest(std::string hint = "windows", TProgramFolderParts parts = {});

    void SetUp() override;
    void TearDown() override;

    std::string Folder() const { return programFolder_->Path(); }

    // The files as the user picks them in the add dialog; a name without a
    // folder is one of the generated clips.
    void AddFiles(const std::vector<std::string>& names);
    TTaskNode* Root(int i) const { return form->Tree1->RootAt(i); }
    TTree& Task(int i) const { return Root(i)->Data; }

    // Runs queued events until Done answers true, for at most five seconds.
    template <typename Done>
    bool RunEventsUntil(Done done)
    {
        return QTest::qWaitFor(done, 5000);
    }

    std::unique_ptr<TUiScript> script;
    TMainWindowHandle form;

private:
    std::string hint_;
    TProgramFolderParts parts_;
    std::unique_ptr<TScratchProgramFolder> programFolder_;
    std::unique_ptr<TStartupFormSet> forms_;
};

}  // namespace tessaro::test
