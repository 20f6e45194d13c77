// The main window on a real X server (an Xvfb of the test's own): two tasks,
// a screenshot saved under the build folder, and a check that the task list
// and the profile bar were painted.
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

#include "support/window/MainWindowFixture.h"
#include "editing/crop/CropDialog.h"
#include "editing/effect/EffectDialog.h"
#include "platform/ui/Application.h"
#include "platform/ui/Skin.h"
#include "platform/ui/Unexpected.h"
#include "support/XvfbTestMain.h"

namespace tessaro::test {
namespace {

// Distinct colours in a rectangle of the picture.
int ColourCount(const QImage& image, const QRect& rect)
{
    QSet<QRgb> colours;
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x)
            colours.insert(image.pixel(x, y));
    return static_cast<int>(colours.size());
}

TEST_F(MainWindowTest, TheWindowPaintsItsTasksAndProfileBarOnX)
{
    AddFiles({"mpeg4_mp3.avi", "h264_aac.mp4"});
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    const QRect tree(form->Tree1->mapTo(form.get(), QPoint(0, 0)), form->Tree1->size());
    const QRect bar(form->profile_bar->mapTo(form.get(), QPoint(0, 0)), form->profile_bar->size());
    // The paints queued after exposure have reached the screen once both areas show more than one colour.
    QImage shot;
    QTest::qWaitFor([&] {
        shot = form->screen()->grabWindow(form->winId()).toImage();
        return !shot.isNull() && ColourCount(shot, tree.intersected(shot.rect())) > 8 &&
               ColourCount(shot, bar.intersected(shot.rect())) > 8;
    });
    ASSERT_FALSE(shot.isNull());
    const std::string out = std::string(TESSARO_SCREENSHOT_DIR) + "/main_window_two_tasks.png";
    std::filesystem::create_directories(TESSARO_SCREENSHOT_DIR);
    EXPECT_TRUE(shot.save(QString::fromStdString(out)));

    // Painted: text, icons and check boxes give many colours; a blank area has one.
    EXPECT_GT(ColourCount(shot, tree.intersected(shot.rect())), 8) << out;
    EXPECT_GT(ColourCount(shot, bar.intersected(shot.rect())), 8) << out;
}

// The effect and crop dialogs on X: the band dragged with the mouse, the
// result painted, a screenshot of each.
TEST_F(MainWindowTest, TheEffectAndCropDialogsFollowTheDraggedBandOnX)
{
    std::filesystem::create_directories(Folder() + "data");
    std::filesystem::copy_file(BinPath() + "/data/oldfilm.dat", Folder() + "data/oldfilm.dat");
    Form_effect = new TForm_effect;
    Form_crop = new TForm_crop;
    AddFiles({"mpeg4_640x480.mp4"});
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    form->Tree1->SelectOnly(Root(0));
    std::filesystem::create_directories(TESSARO_SCREENSHOT_DIR);
    const auto dragAndShoot = [this](TForm& f, TPictureView* band, TPictureView* result, const std::string& name) {
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&f));
        // The bottom-right handle to the middle of the view.
        QTest::mousePress(band, Qt::LeftButton, {}, QPoint(278, 207));
        QTest::mouseMove(band, QPoint(200, 150));
        QTest::mouseMove(band, QPoint(140, 104));
        QTest::mouseRelease(band, Qt::LeftButton, {}, QPoint(140, 104));
        EXPECT_NEAR(band->Band().Right, 141, 1);
        EXPECT_NEAR(band->Band().Bottom, 106, 1);
        const QRect r(result->mapTo(&f, QPoint(0, 0)), result->size());
        QImage shot;
        QTest::qWaitFor([&] {
            shot = f.screen()->grabWindow(f.winId()).toImage();
            return ColourCount(shot, r.intersected(shot.rect())) > 8;
        });
        EXPECT_TRUE(shot.save(QString::fromStdString(std::string(TESSARO_SCREENSHOT_DIR) + "/" + name)));
        EXPECT_GT(ColourCount(shot, r.intersected(shot.rect())), 8) << name;
    };
    script->OnModal("Form_effect", [&](TForm& f) {
        auto& e = static_cast<TForm_effect&>(f);
        e.PREVIEW_CHECK->setChecked(false);
        e.bsSkinSlider1->setValue(120);
        dragAndShoot(f, e.Image32, e.Image, "effect_dialog.png");
        // The brightened region ends where the band does: left of it brighter than right.
        const TBitmap& out = e.Image->Bitmap();
        const int y = 100, inside = 300, outside = 340;
        EXPECT_GT(out.Pixel(inside, y) & 0xFF, e.EffectFrame.Pixel(inside, y) & 0xFF);
        EXPECT_EQ(out.Pixel(outside, y), e.EffectFrame.Pixel(outside, y));
        e.Button_OKClick(e.Button_OK);
        return mrNone;
    });
    form->button_effectClick(form->button_effect);
    script->OnModal("Form_crop", [&](TForm& f) {
        auto& c = static_cast<TForm_crop&>(f);
        c.PREVIEW_CHECK->setChecked(false);
        dragAndShoot(f, c.Image32, c.Image, "crop_dialog.png");
        EXPECT_NEAR(c.edit2->value(), 323, 3);
        EXPECT_NEAR(c.edit4->value(), 243, 3);
        c.Button_OKClick(c.Button_OK);
        return mrNone;
    });
    form->Button_CropClick(form->Button_Crop);
    EXPECT_TRUE(Task(0).HasEffect);
    EXPECT_TRUE(Task(0).HasCrop);
    delete Form_crop;
    Form_crop = nullptr;
    delete Form_effect;
    Form_effect = nullptr;
}

}  // namespace
}  // namespace tessaro::test

int main(int argc, char** argv)
{
    return tessaro::test::RunTestsOnOwnXvfb(argc, argv);
}
