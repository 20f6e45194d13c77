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

#include "support/window/BatchWindowFixture.h"
#include "app/batch/ProgressWindow.h"
#include "platform/ui/Application.h"
#include "platform/ui/ModalResult.h"
#include "platform/ui/Skin.h"
#include "platform/ui/Unexpected.h"
#include "support/XvfbTestMain.h"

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
    // Reports come often, so the window is seen between two of them, not
    // only after the task's end has painted the preview black again.
    form->Converter().SetProgressInterval(100);
    StartBatch([this](TForm_Convert& w) {
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&w));
        // A preview frame and a progress report reach the window while it
        // converts; the batch is paused at once, so the picture holds still.
        EXPECT_TRUE(QTest::qWaitFor([&] {
            const bool shown = qGray(w.PreviewCanvas().pixel(139, 105)) != 0 && w.Gauge->format().endsWith('%');
            if (shown)
                w.Button_SPClick(w.Button_SP);
            return shown;
        }));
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

int main(int argc, char** argv)
{
    return tessaro::test::RunTestsOnOwnXvfb(argc, argv);
}
