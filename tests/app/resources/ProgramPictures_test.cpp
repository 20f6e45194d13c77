/*
 * Checks the program's built-in pictures and the files placed beside the program. Named pictures
 * and numbered image-list entries are looked up by string, and an unknown name or an index past
 * the end gives a null image. ProgramPictureFor maps a looked-up picture to a version with twice
 * the pixels for scaled displays, and AtDevicePixels resamples that version to a given ratio. The
 * last tests read the chime WAV's header by hand and build the main window layout from the
 * pictures.
 */
#include "resources/ProgramPictures.h"

#include <gtest/gtest.h>

#include <QFile>


#include "forms/Form1.h"
#include "forms/controls/ZofButton.h"

namespace tessaro {
namespace {

TEST(ProgramPicturesTest, NamedPicturesHaveTheirSizes)
{
    struct Case {
        const char* name;
        int width, height;
    };
    const Case cases[] = {
        {"splash/LOGO_FLASH", 450, 227},
        {"profile/profile_bak", 489, 63},
        {"buttons/main/ZofButton_ADD1", 332, 31},
        {"player/PLAY_BAR", 270, 6},
    };
    for (const auto& c : cases) {
        QImage image = ProgramPicture(c.name);
        EXPECT_EQ(image.size(), QSize(c.width, c.height)) << c.name;
    }
    // An unknown name gives a null QImage, not an error.
    EXPECT_TRUE(ProgramPicture("no/such").isNull());
}

TEST(ProgramPicturesTest, ImageListsAreComplete)
{
    const std::pair<const char*, int> lists[] = {{"ROOTPRO", 14}, {"ImageList3", 13}, {"Tray_icon", 11},
                                                 {"ImageList1", 2}, {"ImageList2", 6}};
    for (const auto& [list, count] : lists) {
        for (int i = 0; i < count; ++i)
            EXPECT_FALSE(ProgramListImage(list, i).isNull()) << list << " " << i;
        // The index equal to the count is the first one past the end, so a null image there shows
        // that each list holds exactly count entries.
        EXPECT_TRUE(ProgramListImage(list, count).isNull()) << list;
    }
    // The tray images differ step by step: each shows its own progress.
    for (int i = 1; i <= 10; ++i)
        EXPECT_NE(ProgramListImage("Tray_icon", i), ProgramListImage("Tray_icon", i - 1)) << i;
}

TEST(ProgramPicturesTest, ButtonStripsHaveFourDistinctSlices)
{
    for (const char* name :
         {"main/ZofButton_add", "main/ZofButton_ADD1", "main/ZofButton_remove", "main/ZofButton_RUN",
          "main/ZofButton5", "main/ZofButton_play", "main/ZofButton_pause", "main/ZofButton_stop",
          "main/ZofButton_shot", "main/ZofButton_open", "clip/ZofButton_play1", "clip/ZofButton1",
          "clip/ZofButton2", "merge/ZofButton_1", "merge/ZofButton2", "preferences/ZofButton1",
          "preferences/ZofButton2"}) {
        QImage strip = ProgramPicture(QString("buttons/") + name);
        ASSERT_FALSE(strip.isNull()) << name;
        // Each strip holds four equal-width states side by side, so its width must divide by four
        // before slicing; the slices are then compared pairwise, six pairs per strip.
        EXPECT_EQ(strip.width() % 4, 0) << name;
        int w = strip.width() / 4;
        for (int a = 0; a < 4; ++a)
            for (int b = a + 1; b < 4; ++b)
                EXPECT_NE(strip.copy(a * w, 0, w, strip.height()), strip.copy(b * w, 0, w, strip.height()))
                    << name << " slices " << a << " and " << b;
    }
}

TEST(ProgramPicturesTest, EachPictureHasAVersionAtTwiceThePixelsForScaledDisplays)
{
    for (const char* name : {"profile/profile_bak", "buttons/main/ZofButton_ADD1", "ImageList1/0", "ROOTPRO/3"}) {
        SCOPED_TRACE(name);
        const QImage picture = ProgramPicture(name);
        EXPECT_EQ(ProgramPictureFor(picture, 1.0), picture);
        // Any ratio above 1, even 1.5, gets the version with device pixel ratio 2, not one built
        // for that exact ratio.
        for (qreal ratio : {1.5, 2.0}) {
            const QImage sharp = ProgramPictureFor(picture, ratio);
            EXPECT_EQ(sharp.devicePixelRatio(), 2.0);
            EXPECT_EQ(sharp.size(), picture.size() * 2);
            // Copies keep where they came from.
            EXPECT_EQ(ProgramPictureFor(picture.copy(), ratio).size(), picture.size() * 2);
        }
        const QImage at = AtDevicePixels(ProgramPictureFor(picture, 1.5), picture.size(), 1.5);
        EXPECT_EQ(at.devicePixelRatio(), 1.5);
        // The expected size is the logical size times the ratio, rounded: for profile/profile_bak,
        // 489 x 1.5 + 0.01 = 733.51 gives 734 and 63 x 1.5 + 0.01 = 94.51 gives 95.
        EXPECT_EQ(at.size(), QSize(qRound(picture.width() * 1.5 + 0.01), qRound(picture.height() * 1.5 + 0.01)));
    }
    // An image of no picture is answered as it is.
    QImage other(4, 4, QImage::Format_RGB32);
    other.fill(Qt::red);
    EXPECT_EQ(ProgramPictureFor(other, 2.0).size(), QSize(4, 4));
}

TEST(ProgramFilesTest, ChimeAndHelpBesideTheProgram)
{
    QFile wav(TESSARO_BIN_DIR "/Complete.wav");
    ASSERT_TRUE(wav.open(QIODevice::ReadOnly));
    QByteArray data = wav.readAll();
    ASSERT_GT(data.size(), 44);
    EXPECT_EQ(data.left(4), "RIFF");
    EXPECT_EQ(data.mid(8, 8), "WAVEfmt ");
    // Reads four bytes as a little-endian unsigned 32-bit value: the loop starts at the highest
    // byte so that byte ends in the top bits, and the uint8_t cast keeps a negative char from
    // spreading sign bits.
    auto le32 = [&data](int at) {
        uint32_t v = 0;
        for (int i = 3; i >= 0; --i)
            v = (v << 8) | static_cast<uint8_t>(data.at(at + i));
        return v;
    };
    uint32_t rate = le32(24), bytes = le32(40);
    EXPECT_EQ(static_cast<qsizetype>(bytes) + 44, data.size());
    // Dividing by 2 counts two bytes per sample frame; for example 22050 bytes at 22050 Hz gives
    // 0.5 s, inside the 0.2 to 2 s range.
    double seconds = bytes / 2.0 / rate;
    EXPECT_GT(seconds, 0.2);
    EXPECT_LT(seconds, 2.0);
    EXPECT_TRUE(QFile::exists(TESSARO_BIN_DIR "/Help.html"));
}

TEST(MainWindowLayoutTest, BuildsFromThePictures)
{
    TForm1Layout window;
    EXPECT_EQ(window.windowTitle(), "Tessaro");
    auto* add = window.findChild<TZofButton*>("ZofButton_add");
    ASSERT_NE(add, nullptr);
    EXPECT_EQ(add->size(), QSize(150, 40));
    auto* play = window.findChild<TZofButton*>("ZofButton_play");
    ASSERT_NE(play, nullptr);
    EXPECT_FALSE(play->isEnabled());
}

}  // namespace
}  // namespace tessaro
