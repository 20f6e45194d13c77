// Where forms show under a window manager that frames them (openbox, on an
// X server of the test's own): a form shown again is where it was, and a
// centred form is centred with its frame at every showing.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <QWindow>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include <xcb/xcb.h>

#include "platform/ui/Form.h"
#include "platform/ui/ModalResult.h"
#include "platform/ui/WindowPlacement.h"
#include "support/XvfbTestMain.h"

namespace tessaro::test {
namespace {

pid_t windowManager = -1;

// Starts openbox on the display and waits for the command it runs once it
// manages the screen; false when it cannot be started.
bool StartWindowManager()
{
    char dir[] = "/tmp/tessaro-wm-XXXXXX";
    if (!::mkdtemp(dir))
        return false;
    const std::string ready = std::string(dir) + "/ready";
    if (::mkfifo(ready.c_str(), 0600) != 0)
        return false;
    const int fifo = ::open(ready.c_str(), O_RDONLY | O_NONBLOCK);
    windowManager = ::fork();
    if (windowManager == 0) {
        const std::string startup = "sh -c 'echo > " + ready + "'";
        ::execlp("openbox", "openbox", "--sm-disable", "--startup", startup.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    bool started = false;
    for (int waited = 0; windowManager > 0 && waited < 200 && !started; ++waited) {
        pollfd p{fifo, POLLIN, 0};
        if (::poll(&p, 1, 100) > 0 && (p.revents & POLLIN))
            started = true;
        else if (::waitpid(windowManager, nullptr, WNOHANG) == windowManager)
            windowManager = -1;
    }
    ::close(fifo);
    std::filesystem::remove_all(dir);
    return started;
}

void StopWindowManager()
{
    if (windowManager > 0) {
        ::kill(windowManager, SIGTERM);
        ::waitpid(windowManager, nullptr, 0);
    }
}

bool haveWindowManager = false;

// The window manager has let the window go (ICCCM: WM_STATE withdrawn or
// removed, the window back on the root). Shown again sooner, as only a test
// can, the map would reach the frame openbox is taking down and be lost.
bool Withdrawn(const QWidget& w)
{
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* c = x11->connection();
    const std::unique_ptr<xcb_query_tree_reply_t, decltype(&std::free)> tree(
        xcb_query_tree_reply(c, xcb_query_tree(c, w.winId()), nullptr), &std::free);
    if (!tree || tree->parent != tree->root)
        return false;
    const std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> atom(
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, 8, "WM_STATE"), nullptr), &std::free);
    if (!atom)
        return false;
    const std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> state(
        xcb_get_property_reply(c, xcb_get_property(c, 0, w.winId(), atom->atom, atom->atom, 0, 2), nullptr),
        &std::free);
    return !state || xcb_get_property_value_length(state.get()) < 4 ||
           *static_cast<const uint32_t*>(xcb_get_property_value(state.get())) == 0;
}

class PlacementTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!haveWindowManager)
            GTEST_SKIP() << "openbox is not installed";
        // The program's windows are fixed in size and framed alike.
        owner.setWindowTitle("owner");
        owner.setFixedSize(600, 400);
        owner.move(200, 150);
        owner.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&owner));
        ASSERT_TRUE(QTest::qWaitFor([&] { return Framed(owner); }));
        form.setObjectName("Form_test");
        form.setWindowTitle("form");
        form.setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
        form.setFixedSize(300, 120);
    }
    static bool Framed(const QWidget& w)
    {
        return w.windowHandle() && !w.windowHandle()->frameMargins().isNull();
    }
    // Shows the form modally until the window manager has framed it; its
    // client and frame rectangles then.
    std::pair<QRect, QRect> ShowOnce(const std::function<void(TForm&)>& shown = {})
    {
        std::pair<QRect, QRect> seen;
        script.OnModal("Form_test", [&](TForm& f) {
            EXPECT_TRUE(QTest::qWaitForWindowExposed(&f));
            EXPECT_TRUE(QTest::qWaitFor([&] { return Framed(f); }));
            if (shown)
                shown(f);
            seen = {f.geometry(), f.frameGeometry()};
            return mrOk;
        });
        form.ShowModal();
        EXPECT_TRUE(QTest::qWaitFor([&] { return Withdrawn(form); }));
        return seen;
    }

    QWidget owner;
    TForm form;
    TUiScript script;
};

TEST_F(PlacementTest, AFormShownAgainIsWhereItWas)
{
    const auto first = ShowOnce();
    const auto second = ShowOnce();
    EXPECT_EQ(second.first, first.first);
    EXPECT_EQ(second.second, first.second);
    // Moved while it shows, it comes back where it was moved to.
    const auto moved = ShowOnce([](TForm& f) {
        const QPoint to = f.geometry().topLeft() + QPoint(-60, 45);
        f.move(f.pos() + QPoint(-60, 45));
        EXPECT_TRUE(QTest::qWaitFor([&] { return f.geometry().topLeft() == to; }));
    });
    EXPECT_EQ(moved.first.topLeft(), first.first.topLeft() + QPoint(-60, 45));
    EXPECT_EQ(ShowOnce().first, moved.first);
}

TEST_F(PlacementTest, ACentredFormIsCentredWithItsFrameAtEveryShowing)
{
    const QSize screen = QGuiApplication::primaryScreen()->size();
    for (int showing = 0; showing < 3; ++showing) {
        SCOPED_TRACE(showing);
        CentreOnScreen(form);
        const QRect frame = ShowOnce().second;
        EXPECT_EQ(frame.left(), screen.width() / 2 - frame.width() / 2);
        EXPECT_EQ(frame.top(), screen.height() / 2 - frame.height() / 2);
    }
}

}  // namespace

}  // namespace tessaro::test

int main(int argc, char** argv)
{
    using namespace tessaro::test;
    return RunTestsOnOwnXvfb(
        argc, argv, [] { haveWindowManager = StartWindowManager(); }, [] { StopWindowManager(); });
}
