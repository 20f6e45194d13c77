#include "platform/ui/Form.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QShowEvent>
#include <QSpontaneKeyEvent>
#include <QTest>
#include <QTimer>

#include <functional>

#include "platform/ui/Application.h"
#include "platform/ui/SkinControls.h"
#include "platform/ui/UiScript.h"
#include "support/CoveringWindow.h"

namespace tessaro {
namespace {

class FormTest : public ::testing::Test {
protected:
    FormTest() { form.setObjectName("Form_test"); form.resize(200, 100); }
    TForm form;
    TUiScript script;
};

TEST_F(FormTest, HiddenWhileModal_KeepsItsLoop)
{
    bool stillModalAfterHide = false;
    script.OnModal("Form_test", [&](TForm& f) {
        f.hide();  // sending the program to the tray hides its windows
        QTimer::singleShot(20, &f, [&] {
            stillModalAfterHide = f.InModalLoop() && f.ModalResult() == mrNone;
            f.show();
            f.SetModalResult(mrOk);
        });
        return mrNone;
    });
    EXPECT_EQ(form.ShowModal(), mrOk);
    EXPECT_TRUE(stillModalAfterHide);
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(script.ModalForms(), std::vector<std::string>{"Form_test"});
}

TEST_F(FormTest, EscAndCloseButton_GoThroughTheCloseQuery)
{
    int queries = 0;
    form.OnCloseQuery = [&](QObject* sender, bool& canClose) {
        EXPECT_EQ(sender, &form);
        canClose = ++queries >= 3;
    };
    int loopTurnsAfterRefusals = 0;
    script.OnModal("Form_test", [&](TForm& f) {
        QTest::keyClick(&f, Qt::Key_Escape);  // refused
        f.close();                            // the close button: refused
        QTimer::singleShot(0, &f, [&] {
            loopTurnsAfterRefusals = f.InModalLoop() ? 1 : 0;
            QTest::keyClick(&f, Qt::Key_Escape);  // allowed
        });
        return mrNone;
    });
    EXPECT_EQ(form.ShowModal(), mrCancel);
    EXPECT_EQ(queries, 3);
    EXPECT_EQ(loopTurnsAfterRefusals, 1);
}

TEST_F(FormTest, EscClicksTheCancelButton_TheCloseButtonDoesNot)
{
    auto* cancel = new TSkinButton("button_cancel", "Cancel", &form);
    cancel->ModalResult = mrCancel;
    cancel->Cancel = true;
    int clicks = 0;
    int queries = 0;
    cancel->OnClick = [&](QObject*) { ++clicks; };
    form.OnCloseQuery = [&](QObject*, bool&) { ++queries; };
    script.OnModal("Form_test", [](TForm& f) {
        QTest::keyClick(&f, Qt::Key_Escape);
        return mrNone;
    });
    EXPECT_EQ(form.ShowModal(), mrCancel);
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(queries, 0);

    script.OnModal("Form_test", [](TForm& f) {
        f.close();  // the close button
        return mrNone;
    });
    EXPECT_EQ(form.ShowModal(), mrCancel);
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(queries, 1);

    // While the Cancel button cannot be used, Esc does nothing.
    cancel->setEnabled(false);
    bool stayed = false;
    script.OnModal("Form_test", [&](TForm& f) {
        QTest::keyClick(&f, Qt::Key_Escape);
        stayed = f.ModalResult() == mrNone;
        return mrOk;
    });
    EXPECT_EQ(form.ShowModal(), mrOk);
    EXPECT_TRUE(stayed);
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(queries, 1);
}

TEST_F(FormTest, ButtonsCarryTheModalResult)
{
    auto* ok = new TSkinButton("Button_OK", "OK", &form);
    ok->ModalResult = mrOk;
    bool clicked = false;
    ok->OnClick = [&](QObject*) { clicked = true; };
    script.OnModal("Form_test", [&](TForm&) {
        QTest::mouseClick(ok, Qt::LeftButton);
        return mrNone;
    });
    EXPECT_EQ(form.ShowModal(), mrOk);
    EXPECT_TRUE(clicked);
    // OnClick runs after the result is set and may take it back.
    int refusals = 0;
    ok->OnClick = [&](QObject*) {
        if (refusals++ == 0)
            form.SetModalResult(mrNone);
    };
    script.OnModal("Form_test", [&](TForm&) {
        QTest::mouseClick(ok, Qt::LeftButton);
        QTimer::singleShot(0, ok, [ok] { QTest::mouseClick(ok, Qt::LeftButton); });
        return mrNone;
    });
    EXPECT_EQ(form.ShowModal(), mrOk);
    EXPECT_EQ(refusals, 2);
    // Shown again, the form starts with no result.
    script.OnModal("Form_test", [](TForm&) { return mrNo; });
    EXPECT_EQ(form.ShowModal(), mrNo);
}

TEST_F(FormTest, TerminatingTheApplication_EndsTheModalLoop)
{
    script.OnModal("Form_test", [](TForm&) {
        TerminateApplication();
        return mrNone;
    });
    EXPECT_EQ(form.ShowModal(), mrCancel);
    ResetApplicationTerminated();
}

// Once Qt's own loop is told to end, every event loop returns at once: the
// modal loop ends instead of turning on the spot.
TEST_F(FormTest, AnEndingQtLoop_EndsTheModalLoop)
{
    script.OnModal("Form_test", [](TForm&) {
        QCoreApplication::exit(0);
        return mrNone;
    });
    int result = mrNone;
    QTimer::singleShot(0, [&] { result = form.ShowModal(); });
    QCoreApplication::exec();
    EXPECT_EQ(result, mrCancel);
}

TEST_F(FormTest, UnexpectedModalForm_FailsTheTest)
{
    TForm other;
    other.setObjectName("Form_other");
    int result = -1;
    EXPECT_NONFATAL_FAILURE(result = other.ShowModal(), "unexpected modal form \"Form_other\"");
    EXPECT_EQ(result, mrCancel);
}

TEST_F(FormTest, CloseOfAShownForm_HidesIt)
{
    form.show();
    form.Close();
    EXPECT_FALSE(form.isVisible());
}

}  // namespace
}  // namespace tessaro

namespace tessaro {
namespace {

TEST_F(FormTest, ModalShowing_ActivatesOnceBeforeTheAction)
{
    std::vector<std::string> order;
    form.OnShow = [&](QObject*) { order.push_back("show"); };
    form.OnActivate = [&](QObject*) { order.push_back("activate"); };
    script.OnModal("Form_test", [&](TForm& f) {
        order.push_back("action");
        // Let a late activation from the window system arrive.
        QTimer::singleShot(20, &f, [&f] { f.SetModalResult(mrOk); });
        return mrNone;
    });
    EXPECT_EQ(form.ShowModal(), mrOk);
    EXPECT_EQ(form.ShowModal(), mrOk);
    EXPECT_EQ(order, (std::vector<std::string>{"show", "activate", "action", "show", "activate", "action"}));
}

TEST_F(FormTest, AWindowClosingOverTheForm_ActivatesItAgainButNotForTheFirstTime)
{
    std::vector<bool> firsts;
    form.OnActivate = [&](QObject*) { firsts.push_back(form.FirstActivationOfShowing()); };
    script.OnModal("Form_test", [](TForm& f) {
        test::CoverAndUncover(f);
        EXPECT_TRUE(test::WaitUntilActive(f));
        test::CoverAndUncover(f);
        EXPECT_TRUE(test::WaitUntilActive(f));
        return mrOk;
    });
    EXPECT_EQ(form.ShowModal(), mrOk);
    EXPECT_EQ(firsts, (std::vector<bool>{true, false, false}));
    // The next showing begins again.
    script.OnModal("Form_test", [](TForm&) { return mrOk; });
    EXPECT_EQ(form.ShowModal(), mrOk);
    EXPECT_EQ(firsts, (std::vector<bool>{true, false, false, true}));
}

TEST_F(FormTest, RestoreByTheWindowSystem_DoesNotRunOnShow)
{
    int shows = 0;
    form.OnShow = [&](QObject*) { ++shows; };
    form.show();
    EXPECT_EQ(shows, 1);
    // What a restore from the taskbar delivers: a spontaneous show event.
    QShowEvent restore;
    QSpontaneKeyEvent::setSpontaneous(&restore);
    QCoreApplication::instance()->notify(&form, &restore);  // sendEvent clears the flag
    EXPECT_EQ(shows, 1);
    form.hide();
    form.show();
    EXPECT_EQ(shows, 2);
    form.hide();
}

TEST_F(FormTest, OnClose_RunsOnlyWhenTheQueryAllows)
{
    bool allow = false;
    int closes = 0;
    form.OnCloseQuery = [&](QObject*, bool& canClose) { canClose = allow; };
    form.OnClose = [&](QObject* sender) {
        EXPECT_EQ(sender, &form);
        ++closes;
    };
    form.show();
    form.Close();
    EXPECT_EQ(closes, 0);
    EXPECT_TRUE(form.isVisible());
    allow = true;
    form.Close();
    EXPECT_EQ(closes, 1);
    EXPECT_FALSE(form.isVisible());
}

// What the tests answer for a form that was still open after the key.
constexpr int kStayedOpen = mrNo;

// The window system's activation of a form shown modally, which the
// offscreen platform reports only at a form's first showing.
void WaitUntilActive(TForm& f) { (void)QTest::qWaitForWindowActive(&f); }

// The control a key goes to: the one with the focus, or the one the form
// gives it to when it becomes active.
QWidget* FocusOf(TForm& f)
{
    QWidget* focus = QApplication::focusWidget();
    if (!focus || focus->window() != &f)
        focus = f.focusWidget();
    return focus ? focus : &f;
}

// A form with a default button as a person meets it: the key goes to the
// control that has the focus once the form is the active window.
class DefaultButtonFormTest : public FormTest {
protected:
    DefaultButtonFormTest()
    {
        other = new TSkinButton("other", "Other", &form);  // first in the tab order
        other->setGeometry(0, 0, 60, 24);
        edit = new TSkinEdit("edit", &form);
        edit->setGeometry(0, 30, 100, 22);
        ok = new TSkinButton("ok", "OK", &form);
        ok->setGeometry(70, 70, 60, 24);
        ok->ModalResult = mrOk;
        ok->setDefault(true);
        cancel = new TSkinButton("cancel", "Cancel", &form);
        cancel->setGeometry(135, 70, 60, 24);
        cancel->ModalResult = mrCancel;
        other->OnClick = [this](QObject*) { ++otherClicks; };
    }
    static void Press(TForm& f, Qt::Key key) { QTest::keyClick(FocusOf(f), key); }
    // Shows the form; Before runs once it is active, then Enter; the result.
    int EnterAfter(const std::function<void(TForm&)>& before)
    {
        script.OnModal("Form_test", [&](TForm& f) {
            WaitUntilActive(f);
            before(f);
            Press(f, Qt::Key_Return);
            return f.ModalResult() == mrNone ? kStayedOpen : mrNone;
        });
        return form.ShowModal();
    }
    TSkinButton* other;
    TSkinEdit* edit;
    TSkinButton* ok;
    TSkinButton* cancel;
    int otherClicks = 0;
};

TEST_F(DefaultButtonFormTest, EnterClicksTheDefault_OrTheFocusedButton)
{
    // The form opens with the focus on its default rather than on another button.
    QWidget* opened = nullptr;
    EXPECT_EQ(EnterAfter([&](TForm& f) { opened = FocusOf(f); }), mrOk);
    EXPECT_EQ(opened, ok);
    EXPECT_EQ(EnterAfter([&](TForm&) { edit->setFocus(); }), mrOk);
    EXPECT_EQ(EnterAfter([&](TForm&) { cancel->setFocus(); }), mrCancel);
    EXPECT_EQ(EnterAfter([&](TForm&) { other->setFocus(); }), kStayedOpen);
    EXPECT_EQ(otherClicks, 1);
    // Shown again after a close from another button, it opens on its default again.
    EXPECT_EQ(EnterAfter([&](TForm& f) { opened = FocusOf(f); }), mrOk);
    EXPECT_EQ(opened, ok);
}

// Back from a message or prompt it showed, Enter presses the default again,
// not the button that opened it or that the focus moved on to.
TEST_F(DefaultButtonFormTest, BackFromAMessage_EnterPressesTheDefault)
{
    EXPECT_EQ(EnterAfter([&](TForm& f) {
                  cancel->setFocus();
                  QEvent away(QEvent::WindowDeactivate), back(QEvent::WindowActivate);
                  QCoreApplication::sendEvent(&f, &away);
                  QCoreApplication::sendEvent(&f, &back);
              }),
              mrOk);
}

TEST_F(DefaultButtonFormTest, WithoutADefault_EnterInAControlDoesNothing)
{
    ok->setDefault(false);
    EXPECT_EQ(EnterAfter([&](TForm&) { edit->setFocus(); }), kStayedOpen);
    EXPECT_EQ(otherClicks, 0);
}

// An edit whose Enter takes what was typed: that comes first and the form
// stays; an Enter with nothing to take goes on to the default button.
TEST_F(DefaultButtonFormTest, EnterThatTakesTypingStaysInTheForm)
{
    auto* take = new TSkinButton("take", "OK", &form);
    take->setGeometry(110, 30, 40, 22);
    edit->EnterButton = take;
    int taken = 0;
    take->OnClick = [&](QObject*) {
        ++taken;
        edit->setText(edit->text().toUpper());  // what the dialog shows once it took the text
    };
    auto* spin = new TSkinSpinEdit("spin", &form);
    spin->setGeometry(0, 100, 70, 22);
    spin->setRange(0, 1000);
    spin->setKeyboardTracking(false);
    int firstResult = -1;
    script.OnModal("Form_test", [&](TForm& f) {
        WaitUntilActive(f);
        edit->setFocus();
        QTest::keyClicks(edit, "abc");
        QTest::keyClick(edit, Qt::Key_Return);
        EXPECT_EQ(taken, 1);
        EXPECT_EQ(edit->text(), "ABC");
        spin->setFocus();
        spin->selectAll();
        QTest::keyClicks(spin, "42");
        EXPECT_EQ(spin->value(), 0);
        QTest::keyClick(spin, Qt::Key_Return);
        EXPECT_EQ(spin->value(), 42);
        firstResult = f.ModalResult();
        QTest::keyClick(spin, Qt::Key_Return);  // nothing left to take
        return f.ModalResult() == mrNone ? kStayedOpen : mrNone;
    });
    EXPECT_EQ(form.ShowModal(), mrOk);
    EXPECT_EQ(firstResult, mrNone);
    script.OnModal("Form_test", [&](TForm& f) {
        WaitUntilActive(f);
        edit->setFocus();
        QTest::keyClick(edit, Qt::Key_Return);  // shown by the dialog, not typed
        return f.ModalResult() == mrNone ? kStayedOpen : mrNone;
    });
    EXPECT_EQ(form.ShowModal(), mrOk);
    EXPECT_EQ(taken, 1);
}

TEST(WindowPlatformTest, XcbChosenOnlyWhenUnsetWithADisplay)
{
    std::string saved = std::getenv("QT_QPA_PLATFORM") ? std::getenv("QT_QPA_PLATFORM") : "";
    const char* display = std::getenv("DISPLAY");
    std::string savedDisplay = display ? display : "";
    ::unsetenv("QT_QPA_PLATFORM");
    ::setenv("DISPLAY", ":99", 1);
    ChooseWindowPlatform();
    EXPECT_STREQ(std::getenv("QT_QPA_PLATFORM"), "xcb");
    ::setenv("QT_QPA_PLATFORM", "wayland", 1);
    ChooseWindowPlatform();
    EXPECT_STREQ(std::getenv("QT_QPA_PLATFORM"), "wayland");
    ::unsetenv("QT_QPA_PLATFORM");
    ::unsetenv("DISPLAY");
    ChooseWindowPlatform();
    EXPECT_EQ(std::getenv("QT_QPA_PLATFORM"), nullptr);
    ::setenv("QT_QPA_PLATFORM", saved.c_str(), 1);
    if (savedDisplay.empty())
        ::unsetenv("DISPLAY");
    else
        ::setenv("DISPLAY", savedDisplay.c_str(), 1);
}

}  // namespace
}  // namespace tessaro
