// The main window's test fixture, with the preferences dialog at hand (the
// snapshot settings are its controls), and helpers that pump the event loop
// until the player's events have moved the panel.
#pragma once

#include <functional>
#include <string>

#include "support/window/MainWindowFixture.h"
#include "forms/Form_Preferences.h"

namespace tessaro::test {

class PlayerPanelTest : public MainWindowTest {
protected:
    void SetUp() override;

    TForm1& Window() { return *form; }
    TFFPlayer& Player() { return form->Player(); }
    // Selects the clip for the preview, as the task list does.
    void Preview(const std::string& clip);
    // Runs queued calls and window events until Done, or answers false after Timeout_ms.
    bool WaitFor(const std::function<bool()>& done, int timeout_ms = 10000);
    std::string Position() const;  // Label8
    bool ButtonsStopped() const;   // play only
    bool ButtonsPlaying() const;   // pause, stop, snapshot and the slider

    TForm_Preferences* preferences_ = nullptr;
};

}  // namespace tessaro::test
