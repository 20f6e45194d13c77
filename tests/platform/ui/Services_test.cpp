/*
 * Tests the services the UI reaches through TUiScript: message boxes, file prompts and shell
 * requests are answered from or recorded in the script's queue, and an unexpected or unmet one
 * fails the test without stopping it. Further tests cover exceptions thrown in event handlers,
 * calls sent from a worker thread to the Qt loop, the program folder override and change handlers
 * of skin controls.
 */
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <cstring>
#include <thread>

#include <QApplication>
#include <QEventLoop>
#include <QTest>
#include <QTimer>

#include "platform/core/Exceptions.h"
#include "platform/core/MainThread.h"
#include "platform/ui/Application.h"
#include "platform/core/ProgramFolder.h"
#include "platform/ui/SkinControls.h"
#include "platform/ui/UiScript.h"

namespace tessaro {
namespace {

// Answers are taken in the order they were queued, and MessageDlg and SystemMessageBox draw on the
// same queue.
TEST(MessageServiceTest, QueueAnswersInOrder)
{
    TUiScript script;
    script.ExpectMessage("Can not find required files, please reinstall!", mrOk, TMsgKind::mtWarning);
    script.ExpectMessage("Stop the batch?", mrCancel);
    script.ExpectMessage("Delete?", mrYes);
    EXPECT_EQ(MessageDlg("Can not find required files, please reinstall!", TMsgKind::mtWarning,
                         TMsgButtons::mbOK),
              mrOk);
    EXPECT_EQ(MessageDlg("Stop the batch?", TMsgKind::mtWarning, TMsgButtons::mbOKCancel), mrCancel);
    EXPECT_EQ(SystemMessageBox("Delete?", "Tessaro", TMsgIcon::miQuestion, TMsgButtons::mbYesNo), mrYes);
    ASSERT_EQ(script.Messages().size(), 3u);
    EXPECT_EQ(script.Messages()[2].Caption, "Tessaro");
    EXPECT_EQ(script.PendingMessages(), 0u);
}

TEST(MessageServiceTest, SurpriseMessage_FailsAndAnswersNo)
{
    TUiScript script;
    int answer = 0;
    // An unexpected message is a nonfatal failure, and the box answers mrNo so the code under test
    // can go on.
    EXPECT_NONFATAL_FAILURE(answer = MessageDlg("Surprise", TMsgKind::mtInformation, TMsgButtons::mbYesNo),
                            "unexpected Information message \"Surprise\"");
    EXPECT_EQ(answer, mrNo);
    script.ExpectMessage("Expected", mrOk);
    EXPECT_NONFATAL_FAILURE(MessageDlg("Other", TMsgKind::mtError, TMsgButtons::mbOK),
                            "expected message \"Expected\", shown Error message \"Other\"");
}

TEST(MessageServiceTest, ExpectedMessageNeverShown_Fails)
{
    // The failure is reported when the script goes out of scope with an expectation still queued,
    // that is when the lambda returns.
    auto scriptWithUnmetExpectation = [] {
        TUiScript script;
        script.ExpectMessage("Never", mrOk);
    };
    EXPECT_NONFATAL_FAILURE(scriptWithUnmetExpectation(), "expected message never shown: \"Never\"");
}

// The real box: Enter where it opens with the focus presses its OK (Yes).
TEST(MessageServiceTest, EnterInARealBox_PressesItsOk)
{
    // An empty handler lets the real box open; the handler it replaces is kept and put back at the
    // end.
    const TMessageHandler script = SetMessageHandler({});
    const struct {
        TMsgButtons buttons;
        int answer;
    } cases[] = {{TMsgButtons::mbOK, mrOk}, {TMsgButtons::mbOKCancel, mrOk}, {TMsgButtons::mbYesNo, mrYes}};
    for (const auto& c : cases) {
        // Polls every 10 ms, because MessageDlg blocks in the box's own loop and the box may not
        // be open on the first ticks.
        QTimer press;
        QObject::connect(&press, &QTimer::timeout, [&press] {
            QWidget* box = QApplication::activeModalWidget();
            if (!box || !box->isVisible())
                return;
            press.stop();
            (void)QTest::qWaitForWindowActive(box);
            QWidget* focus = QApplication::focusWidget();
            // Return goes to the control holding the focus if it is in the box, otherwise to the
            // box itself.
            QTest::keyClick(focus && focus->window() == box ? focus : box, Qt::Key_Return);
        });
        press.start(10);
        EXPECT_EQ(MessageDlg("Delete?", TMsgKind::mtConfirmation, c.buttons), c.answer);
    }
    SetMessageHandler(script);
}

TEST(ApplicationTest, ExceptionInAHandler_IsReportedAndTheProgramGoesOn)
{
    TUiScript script;
    // The thrown text has no full stop and the report adds one; the second text already ends in
    // one and does not get a second.
    script.ExpectMessage("Unable to write to /x/Setup.ini.", mrOk, TMsgKind::mtSystem);
    script.ExpectMessage("'abc' is not a valid integer value.", mrOk, TMsgKind::mtSystem);
    TSkinButton button("Button1", "Go", nullptr);
    button.OnClick = [](QObject*) { throw Exception("Unable to write to /x/Setup.ini"); };
    button.show();
    QTest::mouseClick(&button, Qt::LeftButton);

    QEventLoop loop;
    bool ranAfter = false;
    // A throw in a timer callback is reported like one in a click handler, and the 5 ms timer
    // shows that the loop went on running afterwards.
    QTimer::singleShot(0, [] { throw EConvertError("'abc' is not a valid integer value."); });
    QTimer::singleShot(5, [&] {
        ranAfter = true;
        loop.quit();
    });
    loop.exec();
    EXPECT_TRUE(ranAfter);
    ASSERT_EQ(script.Messages().size(), 2u);
    // An mtSystem report carries the application's title as its caption and the error icon.
    EXPECT_EQ(script.Messages()[0].Caption, ApplicationTitle());
    EXPECT_EQ(script.Messages()[0].Icon, TMsgIcon::miError);
}

TEST(ApplicationTest, WorkerCallsRunOnTheQtLoop)
{
    bool ranOnMain = false;
    // IsMainThread is read inside the call, so the flag becomes true only if the call ran on the
    // main thread.
    std::thread worker([&] { RunInMainThread([&] { ranOnMain = IsMainThread(); }); });
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (ranOnMain)
            loop.quit();
    });
    poll.start(1);
    // Caps the wait at five seconds, so a call that never arrives fails the test instead of
    // hanging it.
    QTimer::singleShot(5000, &loop, &QEventLoop::quit);
    loop.exec();  // no CheckSynchronize by hand: the binding wakes the loop
    worker.join();
    EXPECT_TRUE(ranOnMain);
}

TEST(ApplicationTest, ProgramFolderCanBeMovedForTests)
{
    std::string real = ProgramFolder();
    ASSERT_FALSE(real.empty());
    EXPECT_EQ(real.back(), '/');
    // A trailing slash is added to the folder that was set, and an empty folder brings back the
    // real one.
    SetProgramFolder("/tmp/prog");
    EXPECT_EQ(ProgramFolder(), "/tmp/prog/");
    SetProgramFolder("");
    EXPECT_EQ(ProgramFolder(), real);
}

TEST(PromptServiceTest, AnsweredFromTheQueue)
{
    TUiScript script;
    script.ExpectPrompt(TPromptKind::pkFolder, {"/tmp/out"});
    // An empty answer stands for a cancelled prompt: ShowFilePrompt returns false and leaves
    // chosen empty.
    script.ExpectPrompt(TPromptKind::pkOpenFiles, {});
    std::vector<std::string> chosen;
    TFilePrompt folder{TPromptKind::pkFolder, "Output folder", "/tmp", "", ""};
    EXPECT_TRUE(ShowFilePrompt(folder, chosen));
    EXPECT_EQ(chosen, std::vector<std::string>{"/tmp/out"});
    TFilePrompt files{TPromptKind::pkOpenFiles, "Add files", "", "Video|*.avi;*.mp4", ""};
    EXPECT_FALSE(ShowFilePrompt(files, chosen));
    EXPECT_TRUE(chosen.empty());
    // Both queued answers are used up, so this third prompt is unexpected.
    EXPECT_NONFATAL_FAILURE(ShowFilePrompt(files, chosen), "unexpected file prompt \"Add files\"");
}

TEST(PromptServiceTest, FilterTexts)
{
    // Each description|patterns pair becomes "description (patterns)", with spaces in place of
    // semicolons and ";;" between pairs. A description that already has parentheses is kept as it
    // is.
    EXPECT_EQ(QtFileFilter("Video|*.avi;*.mp4|All|*.*"), "Video (*.avi *.mp4);;All (*.*)");
    EXPECT_EQ(QtFileFilter("Wave (*.wav)|*.wav"), "Wave (*.wav)");
    EXPECT_EQ(QtFileFilter(""), "");
}

TEST(ShellServiceTest, RequestsAreRecordedNotCarriedOut)
{
    TUiScript script;
    // Each call is only recorded, in order, and Beep is recorded as a request too.
    ShellOpen("MAILTO:support@example.com");
    ShellShowFile("/tmp/out/a.mp4");
    ShellStartProgram("/opt/tessaro/Upgrade", {"--quiet", "a b"});
    Beep();
    ASSERT_EQ(script.ShellRequests().size(), 4u);
    EXPECT_EQ(script.ShellRequests()[0].Action, TShellAction::saOpen);
    EXPECT_EQ(script.ShellRequests()[1].Action, TShellAction::saShowFile);
    EXPECT_EQ(script.ShellRequests()[2].Arguments, (std::vector<std::string>{"--quiet", "a b"}));
    EXPECT_EQ(script.ShellRequests()[3].Action, TShellAction::saBeep);
}

TEST(SkinControlsTest, ChangeHandlersRunForChangesFromCode)
{
    TSkinComboBox combo("Video_size", nullptr);
    int changes = 0;
    combo.OnChange = [&](QObject* sender) {
        EXPECT_EQ(sender, &combo);
        ++changes;
    };
    // addItems, SetItemIndex and both SetText calls each count as one change, four in all.
    // "320X240" selects item 0 regardless of case, and "none" matches no item, which leaves the
    // index at -1.
    combo.addItems({"320x240", "640x480"});  // the first item becomes current
    combo.SetItemIndex(1);
    combo.SetText("320X240");
    EXPECT_EQ(combo.Text(), "320x240");
    combo.SetText("none");
    EXPECT_EQ(combo.ItemIndex(), -1);
    EXPECT_EQ(changes, 4);

    TSkinCheckBox box("Sound_complete", "Sound", nullptr);
    int clicks = 0;
    box.OnClick = [&](QObject*) { ++clicks; };
    // Setting the check from code runs OnClick, once for each change.
    box.setChecked(true);
    box.setChecked(false);
    EXPECT_EQ(clicks, 2);

    TSkinSlider slider("SOUND_VOL", nullptr);
    slider.setRange(0, 128);
    int moves = 0;
    slider.OnChange = [&](QObject*) { ++moves; };
    slider.setValue(64);
    EXPECT_EQ(moves, 1);
}

}  // namespace
}  // namespace tessaro
