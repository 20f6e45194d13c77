// The progress window on a real X server (an Xvfb of the test's own) while a
// batch runs: a screenshot saved under the build folder, and a check that the
// gauges and a preview frame were painted.
#include <gtest/gtest.h>

#include <QImage>
#include <QScreen>
#include <QSet>
#include <QTest>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include "BatchWindowFixture.h"
#include "app/batch/ProgressWindow.h"
#include "platform/ui/Application.h"
#include "platform/ui/ModalResult.h"
#include "platform/ui/Skin.h"
#include "platform/ui/Unexpected.h"

namespace tessaro::test {
namespace {

int ColourCount(const QImage& image, const QRect& rect)
{
    QSet<QRgb> colours;
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x)
            colours.insert(image.pixel(x, y));
    return static_cast<int>(colours.size());
}

TEST_F(BatchWindowTest, TheProgressWindowPaintsItsGaugesAndPreviewOnX)
{
    AddFiles({"h264_aac.mp4"});
    form->show();
    StartBatch([this](TForm_Convert& w) {
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&w));
        // A preview frame and a progress report reach the window while it converts.
        EXPECT_TRUE(QTest::qWaitFor([&] { return qGray(w.PreviewCanvas().pixel(139, 105)) != 0 &&
                                                 w.Gauge->format().endsWith('%'); }));
        w.Button_SPClick(w.Button_SP);  // paused, so the picture holds still
        QCoreApplication::processEvents();
        QImage shot = w.screen()->grabWindow(w.winId()).toImage();
        const std::string out = std::string(TESSARO_SCREENSHOT_DIR) + "/progress_window.png";
        std::filesystem::create_directories(TESSARO_SCREENSHOT_DIR);
        EXPECT_TRUE(shot.save(QString::fromStdString(out)));
        const QRect preview(w.Image_preview->mapTo(&w, QPoint(0, 0)), w.Image_preview->size());
        const QRect gauge(w.Gauge->mapTo(&w, QPoint(0, 0)), w.Gauge->size());
        EXPECT_GT(ColourCount(shot, preview.intersected(shot.rect())), 8) << out;
        EXPECT_GT(ColourCount(shot, gauge.intersected(shot.rect())), 2) << out;
        script->ExpectMessage(kStopQuestionText, mrOk);
        w.Button_cancelClick(w.Button_cancel);
        return mrNone;
    });
    EXPECT_FALSE(Form_Convert->InModalLoop());
}

}  // namespace
}  // namespace tessaro::test

namespace {

pid_t xvfb = -1;

// Starts Xvfb on a free display; Xvfb writes the display's number once it accepts clients.
bool StartXvfb()
{
    int fds[2];
    if (::pipe(fds) != 0)
        return false;
    xvfb = ::fork();
    if (xvfb == 0) {
        ::close(fds[0]);
        const std::string fd = std::to_string(fds[1]);
        ::execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x800x24", "-nolisten", "tcp",
                 static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(fds[1]);
    if (xvfb < 0)
        return false;
    std::string number;
    char c;
    while (::read(fds[0], &c, 1) == 1 && c != '\n')
        number += c;
    ::close(fds[0]);
    if (number.empty())
        return false;
    ::setenv("DISPLAY", (":" + number).c_str(), 1);
    ::setenv("QT_QPA_PLATFORM", "xcb", 1);
    return true;
}

void StopXvfb()
{
    if (xvfb > 0) {
        ::kill(xvfb, SIGTERM);
        ::waitpid(xvfb, nullptr, 0);
    }
}

}  // namespace

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    // Discovery lists the tests without a server.
    for (int i = 1; i < argc; ++i)
        if (std::string(argv[i]).rfind("--gtest_list_tests", 0) == 0)
            return RUN_ALL_TESTS();
    if (!StartXvfb()) {
        std::fprintf(stderr, "Xvfb could not be started\n");
        StopXvfb();
        return 1;
    }
    int result;
    {
        tessaro::TApplication app(argc, argv);
        tessaro::ApplySkin(app);
        tessaro::SetUnexpectedReporter([](const std::string& what) { ADD_FAILURE() << what; });
        {
            tessaro::TUiScript strict;
            result = RUN_ALL_TESTS();
        }
        tessaro::SetUnexpectedReporter({});
    }
    StopXvfb();
    return result;
}
