// What a message box or prompt does to the window it opens over, for tests
// whose script answers it without a window: another window takes the
// activation while it shows, and the window under it gets the activation
// back when it closes.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QTest>
#include <QWidget>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/ui/MessageService.h"
#include "platform/ui/PromptService.h"

namespace tessaro::test {

// Whether Window is the active window, or becomes it while events run.
inline bool WaitUntilActive(QWidget& window)
{
    return QTest::qWaitFor([&] { return QApplication::activeWindow() == &window; }, 5000);
}

// Shows a window over Window (the active window) until it is active, then
// closes it and hands the activation back to Window. As on a desktop, Window
// hears of it when events run next (WaitUntilActive), after the code that
// showed the message or prompt has gone on.
inline void CoverAndUncover(QWidget& window)
{
    EXPECT_TRUE(WaitUntilActive(window)) << "the window to cover never became active";
    QDialog cover(&window);
    cover.setObjectName("covering_window");
    cover.resize(120, 60);
    cover.show();
    cover.activateWindow();
    EXPECT_TRUE(WaitUntilActive(cover)) << "the covering window never became active";
    cover.close();
    window.activateWindow();
}

// While it lives, every message and file prompt that the script answers
// covers Window first, as the real ones do (CoverAndUncover).
class TCoveringDialogs {
public:
    explicit TCoveringDialogs(QWidget& window) : window_(window)
    {
        previousMessage_ = SetMessageHandler([this](const TMessage& m) {
            CoverAndUncover(window_);
            return previousMessage_(m);
        });
        previousPrompt_ = SetPromptHandler([this](const TFilePrompt& p, std::vector<std::string>& chosen) {
            CoverAndUncover(window_);
            return previousPrompt_(p, chosen);
        });
    }
    ~TCoveringDialogs()
    {
        SetMessageHandler(std::move(previousMessage_));
        SetPromptHandler(std::move(previousPrompt_));
    }
    TCoveringDialogs(const TCoveringDialogs&) = delete;
    TCoveringDialogs& operator=(const TCoveringDialogs&) = delete;

private:
    QWidget& window_;
    TMessageHandler previousMessage_;
    TPromptHandler previousPrompt_;
};

}  // namespace tessaro::test
