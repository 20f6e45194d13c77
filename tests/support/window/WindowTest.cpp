#include "support/window/WindowTest.h"

#include "app/startup/ProgramGlobals.h"
#include "forms/LOGO_FLASH.h"
#include "support/TestMedia.h"

namespace tessaro::test {

void TMainWindowHandle::reset()
{
    if (own_)
        own_.reset();
    else if (window_ && forms_)
        forms_->Free(window_);
    window_ = nullptr;
}

TMainWindowHandle& TMainWindowHandle::operator=(std::unique_ptr<TForm1> window)
{
    reset();
    own_ = std::move(window);
    window_ = own_.get();
    return *this;
}

WindowTest::WindowTest(std::string hint, TProgramFolderParts parts) : hint_(std::move(hint)), parts_(parts) {}

void WindowTest::SetUp()
{
    programFolder_ = std::make_unique<TScratchProgramFolder>(hint_, parts_);
    script = std::make_unique<TUiScript>();
    forms_ = std::make_unique<TStartupFormSet>();
    form.forms_ = forms_.get();
    form.window_ = static_cast<TForm1*>(forms_->CreateAll(StartupForms()));
    // The splash goes once it has shown; a test has no use for its fade.
    if (LOGO_FLASH)
        forms_->Free(LOGO_FLASH);
    ASSERT_TRUE(form && form->Created());
}

void WindowTest::TearDown()
{
    // The program ends when its main window closes; the forms go after it,
    // the last created first, and the main window last.
    if (form)
        form->close();
    std::unique_ptr<TForm1> own = std::move(form.own_);
    form.window_ = nullptr;
    forms_.reset();
    own.reset();
    ResetProgramGlobals();
    script.reset();
    programFolder_.reset();
}

void WindowTest::AddFiles(const std::vector<std::string>& names)
{
    std::vector<std::string> paths;
    for (const std::string& name : names)
        paths.push_back(name.find('/') == std::string::npos ? MediaPath(name) : name);
    script->ExpectPrompt(TPromptKind::pkOpenFiles, paths);
    form->ZofButton_addClick(form->ZofButton_add);
}

}  // namespace tessaro::test
