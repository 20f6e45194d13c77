// The main window built headless on a scratch program folder (the build's
// libraries linked in, the shipped catalogue copied), with the preferences
// dialog it reads the snapshot settings from, and helpers that pump the
// event loop until the player's events have moved the panel.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/Form1.h"
#include "forms/Form_Preferences.h"

namespace tessaro::test {

class PlayerPanelTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    TForm1& Window() { return *window_; }
    TFFPlayer& Player() { return Window().Player(); }
    // Selects File for the preview, as the task list does.
    void Preview(const std::string& clip);
    // Pumps queued calls and window events until Done, or fails after Timeout_ms.
    bool PumpUntil(const std::function<bool()>& done, int timeout_ms = 10000);
    std::string Position() const;  // Label8
    bool ButtonsStopped() const;   // play only
    bool ButtonsPlaying() const;   // pause, stop, snapshot

    std::string folder_;  // the program folder, with "/"
    std::unique_ptr<TForm_Preferences> preferences_;
    std::unique_ptr<TForm1> window_;
};

}  // namespace tessaro::test
