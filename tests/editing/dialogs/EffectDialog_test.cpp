/*
 * Drives the effect dialog headless through the fixture's OpenEffect, which registers a modal
 * action and presses the main window's effect button; each test works on the open form inside that
 * action, then checks the task record and its "Effect" node after the dialog closes. Rendering is
 * watched through RenderCount, the EffectFrame and Image bitmaps and EffectRegion, and Timer1Timer
 * is called by hand for each preview tick. The band is in control pixels while the region and task
 * fields are in picture pixels; a TBandScale with BandOfRegion and RegionOfBand converts between
 * them. The last test converts the file and compares the decoded output with ApplyFrameEffects run
 * on the source pictures.
 */
#include "EffectCropFixture.h"

#include <cstring>

#include "editing/pipeline/FrameEffects.h"
#include "support/CoveringWindow.h"
#include "support/TaskRecordText.h"

namespace tessaro::test {
namespace {

// Compares Width()*3 bytes per row, so bytes past that on a scan line are never read. A size
// mismatch returns false without touching firstBadRow, so the caller keeps its own starting value
// (the last test's -1).
bool SamePixels(const TBitmap& a, const TBitmap& b, int* firstBadRow = nullptr)
{
    if (a.Width() != b.Width() || a.Height() != b.Height())
        return false;
    for (int y = 0; y < a.Height(); ++y)
        if (std::memcmp(a.ScanLine(y), b.ScanLine(y), size_t(a.Width()) * 3) != 0) {
            if (firstBadRow)
                *firstBadRow = y;
            return false;
        }
    return true;
}

TEST_F(EffectCropDialogTest, ANewTaskOpensOverTheWholePictureAndOkStoresIt)
{
    AddAndSelect("mpeg4_640x480.mp4");
    // Selecting the task must already have made its source the preview file before the dialog
    // opens.
    ASSERT_EQ(PreviewFile, Task(0).SourceFile);
    TBitmap source;
    OpenEffect([&](TForm_effect& f) {
        const TFloatRect band = f.Image32->Band();
        EXPECT_EQ(band.Left, 0);
        EXPECT_EQ(band.Top, 0);
        EXPECT_EQ(band.Right, 280);
        EXPECT_EQ(band.Bottom, 209);
        for (const auto& page : f.Pages) {
            EXPECT_EQ(page.Slider->value(), 0);
            EXPECT_EQ(page.Edit->value(), 0);
        }
        EXPECT_TRUE(SamePixels(f.Image->Bitmap(), f.Image32->Bitmap()));
        // Preview is on when the dialog opens, so the timer runs; calling the tick handler
        // directly gives exactly one render with no waiting.
        EXPECT_TRUE(f.Timer1->isActive());
        f.Timer1Timer(f.Timer1);
        EXPECT_EQ(f.RenderCount, 1);
        EXPECT_TRUE(SamePixels(f.Image->Bitmap(), f.EffectFrame));  // every value is 0
        // Copied out so the pipeline check after the dialog closes has the decoded frame.
        source = f.EffectFrame;
        f.Button_OKClick(f.Button_OK);
    });
    const TTree& t = Task(0);
    EXPECT_TRUE(t.HasEffect);
    EXPECT_TRUE(t.EffectWholeFrame);
    EXPECT_EQ(t.EffectLeft, 0);
    EXPECT_EQ(t.EffectTop, 0);
    EXPECT_EQ(t.EffectRight, 640);
    EXPECT_EQ(t.EffectBottom, 480);
    // The scale is picture size over view size: 640 / 279 ≈ 2.2939 across and 480 / 209 ≈ 2.2967
    // down, checked to 1e-9.
    EXPECT_NEAR(t.EffectScaleX, 640.0 / 279, 1e-9);
    EXPECT_NEAR(t.EffectScaleY, 480.0 / 209, 1e-9);
    // OK adds an "Effect" child to the task, checked, expanded and selected, with no value lines
    // because no value differs from 0.
    TTaskNode* marker = ChildNamed(Root(0), "Effect");
    ASSERT_NE(marker, nullptr);
    EXPECT_TRUE(marker->Checked());
    EXPECT_TRUE(marker->isExpanded());
    EXPECT_TRUE(marker->isSelected());
    EXPECT_TRUE(Lines(marker).empty());
    // All zeros: a converted frame stays as it was.
    TBitmap frame = source;
    // The pipeline runs on a copy so the stored task keeps exactly what OK wrote.
    TTree copy = t;
    ApplyFrameEffects(frame, copy, nullptr);
    EXPECT_TRUE(SamePixels(frame, source));
}

TEST_F(EffectCropDialogTest, TypedValuesAreHeldToTheirSlidersAndTheNodeListsTheOnesSet)
{
    AddAndSelect("mpeg4_640x480.mp4");
    OpenEffect([](TForm_effect& f) {
        // Edit2 feeds the Mosaic page (it writes Mosaic in the page test), whose slider tops out
        // at 30: a typed 50 is pulled back to 30 in both controls.
        f.Edit2->setValue(50);
        EXPECT_EQ(f.bsSkinSlider2->value(), 30);
        EXPECT_EQ(f.Edit2->value(), 30);
        // With the slider already at its limit the edit still shows the limit, once.
        const int renders = f.RenderCount;
        int rewrites = 0;
        // Disconnected before the counter goes: the form outlives this scope.
        const auto counting = QObject::connect(f.Edit2, &QSpinBox::valueChanged, [&](int) { ++rewrites; });
        // The slider is already at 30, so the typed 45 and the rewrite to 30 give two signals but
        // no slider change and no render.
        f.Edit2->setValue(45);
        QObject::disconnect(counting);
        EXPECT_EQ(f.Edit2->value(), 30);
        EXPECT_EQ(rewrites, 2);  // the typed 45 and the limit
        EXPECT_EQ(f.RenderCount, renders);
        // Edit5 is Blur; a negative value is held at the slider's minimum of 0.
        f.Edit5->setValue(-3);
        EXPECT_EQ(f.bsSkinSlider5->value(), 0);
        EXPECT_EQ(f.Edit5->value(), 0);
        f.button_cancelClick(f.button_cancel);
    });
    // Cancel leaves no effect at all: HasEffect false, Mosaic back to 0 and no Effect node.
    EXPECT_FALSE(Task(0).HasEffect);
    EXPECT_EQ(Task(0).Mosaic, 0);
    EXPECT_EQ(ChildNamed(Root(0), "Effect"), nullptr);

    OpenEffect([](TForm_effect& f) {
        EXPECT_EQ(f.bsSkinSlider2->value(), 0);  // activation set it from the task
        f.Edit1->setValue(-40);
        // Moving a slider writes its value into the page's edit at once, the reverse of the Edit2
        // path.
        f.bsSkinSlider8->setValue(10);
        EXPECT_EQ(f.edit8->value(), 10);
        f.Button_OKClick(f.Button_OK);
    });
    EXPECT_EQ(Task(0).Brightness, -40);
    EXPECT_EQ(Task(0).Noise, 10);
    TTaskNode* marker = ChildNamed(Root(0), "Effect");
    ASSERT_NE(marker, nullptr);
    // Only values other than 0 are listed, each as "Name = value", Brightness before Noise as in
    // the task's field order.
    EXPECT_EQ(Lines(marker), (std::vector<std::string>{"Brightness = -40", "Noise = 10"}));

    // Again, with Default: the old node gives way to one without lines.
    OpenEffect([](TForm_effect& f) {
        EXPECT_EQ(f.bsSkinSlider1->value(), -40);
        // bsSkinButton14 puts every page's slider back to 0.
        f.bsSkinButton14Click(f.bsSkinButton14);
        for (const auto& page : f.Pages)
            EXPECT_EQ(page.Slider->value(), 0);
        f.Button_OKClick(f.Button_OK);
    });
    // OK replaces the old Effect node instead of adding a second, so the task still has a single
    // child.
    ASSERT_EQ(Root(0)->childCount(), 1);
    EXPECT_TRUE(Lines(ChildNamed(Root(0), "Effect")).empty());
}

// Each page's edit, slider and "Restore" reach that page's handlers, which
// act on that page alone, and the task gets each value in its own field.
TEST_F(EffectCropDialogTest, EachPagesControlsActOnTheirOwnPageAndField)
{
    AddAndSelect("mpeg4_640x480.mp4");
    OpenEffect([](TForm_effect& f) {
        // With preview off each change renders at once, one render per change, which the count
        // check below relies on.
        f.PREVIEW_CHECK->setChecked(false);
        // The pages in the dialog's page order, which does not follow the control numbering: Edit2
        // sits fourth and edit6 pairs with bsSkinButton7.
        const struct {
            TSkinSpinEdit* edit;
            TSkinSlider* slider;
            TSkinButton* restore;
        } pages[] = {{f.Edit1, f.bsSkinSlider1, f.bsSkinButton1},    {f.Edit3, f.bsSkinSlider3, f.bsSkinButton3},
                     {f.Edit4, f.bsSkinSlider4, f.bsSkinButton4},    {f.Edit2, f.bsSkinSlider2, f.bsSkinButton2},
                     {f.Edit5, f.bsSkinSlider5, f.bsSkinButton5},    {f.edit6, f.bsSkinSlider6, f.bsSkinButton7},
                     {f.edit7, f.bsSkinSlider7, f.bsSkinButton8},    {f.edit8, f.bsSkinSlider8, f.bsSkinButton9},
                     {f.edit9, f.bsSkinSlider9, f.bsSkinButton10},   {f.edit10, f.bsSkinSlider10, f.bsSkinButton11},
                     {f.edit11, f.bsSkinSlider11, f.bsSkinButton12}, {f.edit12, f.bsSkinSlider12, f.bsSkinButton13}};
        for (size_t i = 0; i < 12; ++i) {
            SCOPED_TRACE(f.Pages[i].Slider->objectName().toStdString());
            // Page i gets i+1, so each field ends with a value of its own from 1 to 12 and any
            // mix-up between two fields shows.
            const int value = int(i) + 1;
            const int renders = f.RenderCount;
            pages[i].edit->setValue(value);
            EXPECT_EQ(pages[i].slider->value(), value);
            EXPECT_EQ(f.RenderCount, renders + 1);
            // Restore clears only its own page; the slider is then set back to i+1 so later passes
            // can check this page kept it.
            pages[i].restore->click();
            EXPECT_EQ(pages[i].slider->value(), 0);
            EXPECT_EQ(pages[i].edit->value(), 0);
            pages[i].slider->setValue(value);
            EXPECT_EQ(pages[i].edit->value(), value);
            // Pages already done hold j+1 and pages not yet reached still hold 0.
            for (size_t j = 0; j < 12; ++j)
                if (j != i)
                    EXPECT_EQ(pages[j].slider->value(), j < i ? int(j) + 1 : 0);
        }
        f.Button_OKClick(f.Button_OK);
    });
    const TTree& t = Task(0);
    // The task fields taken in page order must read 1 to 12, so each page wrote its own field.
    EXPECT_EQ((std::vector<int>{t.Brightness, t.Contrast, t.Saturation, t.Mosaic, t.Blur, t.Sharpen, t.Emboss,
                                t.Noise, t.OldFilm, t.Red, t.Green, t.Blue}),
              (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}));
}

TEST_F(EffectCropDialogTest, TheBandRendersAtOnceWithoutPreviewAndAtTheNextTickWithIt)
{
    AddAndSelect("mpeg4_640x480.mp4");
    OpenEffect([](TForm_effect& f) {
        ASSERT_TRUE(f.PREVIEW_CHECK->isChecked());
        int renders = f.RenderCount;
        Drag(f.Image32, {279, 208}, {139, 104});  // the bottom-right handle to the middle
        // With preview on, a drag only moves the band; the render waits for the next tick.
        EXPECT_EQ(f.RenderCount, renders);
        f.Timer1Timer(f.Timer1);
        EXPECT_EQ(f.RenderCount, renders + 1);

        f.PREVIEW_CHECK->setChecked(false);
        // Turning preview off stops the timer, and a drag then renders during the drag itself.
        EXPECT_FALSE(f.Timer1->isActive());
        renders = f.RenderCount;
        Drag(f.Image32, {50, 50}, {52, 51});
        // At least one render; how many the press, move and release produce is left open.
        EXPECT_GE(f.RenderCount, renders + 1);
        // Dragging back restores the band the first drag left, the top-left quarter of the view.
        Drag(f.Image32, {52, 51}, {50, 50});
        f.PREVIEW_CHECK->setChecked(true);
        EXPECT_TRUE(f.Timer1->isActive());
        f.Timer1Timer(f.Timer1);
        // The top-left quarter: the picture pixels under it, and no whole frame.
        EXPECT_NEAR(f.EffectRegion.Left, 0, 0);
        EXPECT_NEAR(f.EffectRegion.Top, 0, 0);
        // About half of 640 by 480, within a pixel of rounding.
        EXPECT_NEAR(f.EffectRegion.Right, 320, 1);
        EXPECT_NEAR(f.EffectRegion.Bottom, 240, 1);
        // A band smaller than the view clears the whole-frame flag on the current task while the
        // dialog is still open.
        EXPECT_FALSE(CurrentTask->EffectWholeFrame);
        f.Button_OKClick(f.Button_OK);
    });
    const TTree& t = Task(0);
    EXPECT_FALSE(t.EffectWholeFrame);
    EXPECT_EQ(t.EffectLeft, 0);
    EXPECT_EQ(t.EffectTop, 0);
    EXPECT_NEAR(t.EffectRight, 320, 1);
    EXPECT_NEAR(t.EffectBottom, 240, 1);
    // The view-side edges are stored too, 140 by 105 of the 280 by 209 view; a later showing opens
    // with the band taken from them.
    EXPECT_EQ(t.EffectViewRight, 140);
    EXPECT_EQ(t.EffectViewBottom, 105);
}

TEST_F(EffectCropDialogTest, CancelGivesTheTaskBackWithItsBandAndWholeFrameFlag)
{
    AddAndSelect("mpeg4_640x480.mp4");
    OpenEffect([](TForm_effect& f) {
        f.PREVIEW_CHECK->setChecked(false);
        // SetBand places the band directly in control pixels, with no mouse events.
        f.Image32->SetBand({20, 20, 100, 80});
        f.bsSkinSlider1->setValue(50);
        f.Button_OKClick(f.Button_OK);
    });
    // A full copy of the task as OK left it, compared after the cancelled showing.
    const TTree before = Task(0);
    ASSERT_FALSE(before.EffectWholeFrame);
    OpenEffect([](TForm_effect& f) {
        EXPECT_EQ(f.Image32->Band().Left, 20);
        EXPECT_EQ(f.Image32->Band().Bottom, 80);
        f.bsSkinButton6Click(f.bsSkinButton6);  // the band over the whole view again
        // The flag and view edges on CurrentTask change while the dialog is still open, so Cancel
        // has to put them back.
        EXPECT_TRUE(CurrentTask->EffectWholeFrame);
        EXPECT_EQ(CurrentTask->EffectViewRight, 280);
        f.bsSkinSlider3->setValue(80);
        f.button_cancelClick(f.button_cancel);
    });
    const TTree& t = Task(0);
    // Cancel restores the flag, the view edges, the region and the values; the Contrast of 80 is
    // gone.
    EXPECT_FALSE(t.EffectWholeFrame);
    EXPECT_EQ(t.EffectViewLeft, before.EffectViewLeft);
    EXPECT_EQ(t.EffectViewTop, before.EffectViewTop);
    EXPECT_EQ(t.EffectViewRight, before.EffectViewRight);
    EXPECT_EQ(t.EffectViewBottom, before.EffectViewBottom);
    EXPECT_EQ(t.EffectRight, before.EffectRight);
    EXPECT_EQ(t.Contrast, 0);
    // A third showing still opens with the band stored by the first OK.
    OpenEffect([](TForm_effect& f) {
        EXPECT_EQ(f.Image32->Band().Left, 20);
        EXPECT_EQ(f.Image32->Band().Right, 100);
        f.button_cancelClick(f.button_cancel);
    });
}

// A window closing over the dialog (a message, another program's window)
// activates it again: the band, the values and what Cancel gives back stay
// those of this showing.
TEST_F(EffectCropDialogTest, AWindowClosingOverTheEffectDialogLeavesItsWorkAndItsCancel)
{
    AddAndSelect("mpeg4_640x480.mp4");
    // The whole task record as text, so the check after Cancel covers every field.
    const std::string before = TaskRecordText(Task(0));
    OpenEffect([](TForm_effect& f) {
        f.PREVIEW_CHECK->setChecked(false);
        Drag(f.Image32, {279, 208}, {139, 104});
        f.bsSkinSlider1->setValue(40);
        ASSERT_EQ(CurrentTask->EffectViewRight, 140);
        // Band taken before the covering window, to compare after the dialog is activated again.
        const TFloatRect band = f.Image32->Band();
        CoverAndUncover(f);
        EXPECT_TRUE(WaitUntilActive(f));
        // Still open with no result, and activation has reloaded neither the slider nor the band
        // from the task.
        EXPECT_EQ(f.ModalResult(), mrNone);
        EXPECT_EQ(f.bsSkinSlider1->value(), 40);
        EXPECT_EQ(f.Edit1->value(), 40);
        EXPECT_EQ(f.Image32->Band().Right, band.Right);
        EXPECT_EQ(f.Image32->Band().Bottom, band.Bottom);
        f.button_cancelClick(f.button_cancel);
    });
    // Cancel after reactivation gives back the record from before this showing, not one taken at
    // reactivation.
    EXPECT_EQ(TaskRecordText(Task(0)), before);
}

// The effect dialog's band moves as the crop dialog's: the region keeps its
// size in picture pixels and stops at the picture's edges.
TEST_F(EffectCropDialogTest, MovingTheEffectBandKeepsItsRegionsSize)
{
    AddAndSelect("h264_aac.mp4");  // 1280 x 720
    OpenEffect([](TForm_effect& f) {
        f.PREVIEW_CHECK->setChecked(false);
        // The view rectangle and the two picture-per-control ratios; BandOfRegion turns the
        // picture region 100,60 to 740,420 into a band.
        const TBandScale scale{f.EffectViewRect, f.EffectRatioX, f.EffectRatioY};
        f.Image32->SetBand(BandOfRegion({100, 60, 740, 420}, scale));
        f.bsSkinSlider1->setValue(30);  // renders
        const TPictureRegion from = f.EffectRegion;
        // Wider than 600 picture pixels, so the region is near the 640-wide one asked for.
        ASSERT_GT(from.Width(), 600);
        const QPointF at = Middle(f.Image32->Band());
        // A move of 13 by 7 control pixels in five steps must shift the region 59 right and 32
        // down with its size unchanged.
        DragInSteps(f.Image32, at, at + QPointF(13, 7), 5);
        EXPECT_EQ(f.EffectRegion.Width(), from.Width());
        EXPECT_EQ(f.EffectRegion.Height(), from.Height());
        EXPECT_EQ(f.EffectRegion.Left, from.Left + 59);
        EXPECT_EQ(f.EffectRegion.Top, from.Top + 32);
        const QPointF again = Middle(f.Image32->Band());
        // A move of 100 up and left runs past the picture's corner; the region stops at 0,0 and
        // keeps its size instead of shrinking.
        DragInSteps(f.Image32, again, again - QPointF(100, 100), 4);
        EXPECT_EQ(f.EffectRegion, (TPictureRegion{0, 0, from.Width(), from.Height()}));
        f.Button_OKClick(f.Button_OK);
    });
    EXPECT_EQ(Task(0).EffectLeft, 0);
    EXPECT_EQ(Task(0).EffectTop, 0);
}

// A band reaching past the picture (the bars above and below it) moves as
// the part of the picture it marks: the band then lies over that part.
TEST_F(EffectCropDialogTest, ABandReachingPastThePictureMovesAsThePartItMarks)
{
    AddAndSelect("h264_aac.mp4");  // 1280 x 720, shown at 25 to 183
    OpenEffect([](TForm_effect& f) {
        f.PREVIEW_CHECK->setChecked(false);
        Drag(f.Image32, {279, 208}, {139, 104});  // the band from the control's top to the middle
        // The band's top is 0, in the bar above the picture, while the region's top is 0, the
        // picture's first row.
        ASSERT_EQ(f.Image32->Band().Top, 0);
        const TPictureRegion from = f.EffectRegion;
        EXPECT_EQ(from.Top, 0);
        const QPointF at = Middle(f.Image32->Band());
        // After a move of 20 down the region is lower, and the band is redrawn over that region:
        // RegionOfBand and BandOfRegion agree on its top.
        DragInSteps(f.Image32, at, at + QPointF(20, 20), 4);
        EXPECT_EQ(f.EffectRegion.Width(), from.Width());
        EXPECT_EQ(f.EffectRegion.Height(), from.Height());
        EXPECT_GT(f.EffectRegion.Top, 0);
        const TBandScale scale{f.EffectViewRect, f.EffectRatioX, f.EffectRatioY};
        EXPECT_EQ(RegionOfBand(f.Image32->Band(), scale).Top, f.EffectRegion.Top);
        EXPECT_NEAR(f.Image32->Band().Top, BandOfRegion(f.EffectRegion, scale).Top, 1e-9);
        f.button_cancelClick(f.button_cancel);
    });
}

// A phone's portrait clip (stored 320x180, turned a quarter clockwise) shows
// upright, and its region counts in the upright picture's pixels.
TEST_F(EffectCropDialogTest, OnATurnedClipTheRegionIsDrawnOnTheUprightPicture)
{
    AddAndSelect("rotated_90.mp4");
    OpenEffect([](TForm_effect& f) {
        f.PREVIEW_CHECK->setChecked(false);
        // EffectFrame holds the upright picture, so rows past 180 exist only in it.
        ASSERT_EQ(f.EffectFrame.Width(), 180);
        ASSERT_EQ(f.EffectFrame.Height(), 320);
        // A region low in the standing picture, below where the stored one ends.
        const TBandScale scale{f.EffectViewRect, f.EffectRatioX, f.EffectRatioY};
        f.Image32->SetBand(BandOfRegion({20, 200, 160, 300}, scale));
        f.bsSkinSlider1->setValue(60);  // renders
        // Within a control pixel: the render rounds the band there.
        const TPictureRegion& r = f.EffectRegion;
        EXPECT_NEAR(r.Left, 20, 2);
        EXPECT_NEAR(r.Top, 200, 2);
        EXPECT_NEAR(r.Right, 160, 2);
        EXPECT_NEAR(r.Bottom, 300, 2);
        // Pixel (90, 250) is inside the region and changes with brightness 60; (90, 100) is above
        // it and stays as decoded.
        EXPECT_NE(f.Image->Bitmap().Pixel(90, 250), f.EffectFrame.Pixel(90, 250));
        EXPECT_EQ(f.Image->Bitmap().Pixel(90, 100), f.EffectFrame.Pixel(90, 100));
        f.Button_OKClick(f.Button_OK);
    });
    const TTree& t = Task(0);
    EXPECT_FALSE(t.EffectWholeFrame);
    // The stored region keeps upright coordinates: its top of 200 lies past the stored picture's
    // height of 180.
    EXPECT_NEAR(t.EffectTop, 200, 2);
    EXPECT_NEAR(t.EffectBottom, 300, 2);
    EXPECT_NEAR(t.EffectRight, 160, 2);
}

TEST_F(EffectCropDialogTest, ThePreviewPlaysTheFileInALoopTwoPicturesATick)
{
    AddAndSelect("mpeg4_640x480.mp4");  // 50 pictures
    OpenEffect([](TForm_effect& f) {
        int renders = f.RenderCount;
        // Sixty ticks at two pictures each reach 120 pictures, more than twice the 50, so the loop
        // wraps more than once.
        for (int i = 0; i < 60; ++i)
            f.Timer1Timer(f.Timer1);
        // One tick at the end rewinds without a render; the rest render.
        EXPECT_GE(f.RenderCount - renders, 55);
        EXPECT_LT(f.RenderCount - renders, 60);
        f.button_cancelClick(f.button_cancel);
    });
}

TEST_F(EffectCropDialogTest, NewOldFilmLinesStartAcrossThePicturesWidth)
{
    AddAndSelect("mpeg4_640x480.mp4");
    OpenEffect([](TForm_effect& f) {
        f.PREVIEW_CHECK->setChecked(false);
        // A narrow band far right: in control pixels its width is 20, in picture pixels 46.
        f.Image32->SetBand({250, 0, 270, 209});
        // Stepping the Old Film value down from 30 in fives, the line list holds v/5 + 1 lines: 30
        // gives 7 and 5 gives 2.
        for (int v : {30, 25, 20, 15, 10, 5}) {
            f.bsSkinSlider9->setValue(v);
            ASSERT_EQ(OldFilmLines->size(), size_t(v / 5 + 1));
        }
        bool pastControlWidth = false;
        for (int i = 0; i < 40; ++i) {
            // Alternating 30 and 29 sets a new value on every pass; each line's X must stay below
            // 47, past the band's picture width of 46, and some must reach 20, which a
            // control-pixel width would never allow.
            f.bsSkinSlider9->setValue(30 - (i % 2));
            for (const auto& line : *OldFilmLines) {
                EXPECT_LT(line->X, 47);
                pastControlWidth = pastControlWidth || line->X >= 20;
            }
        }
        EXPECT_TRUE(pastControlWidth);
        f.button_cancelClick(f.button_cancel);
    });
}

TEST_F(EffectCropDialogTest, NothingOpensForAMergeGroupOrATaskWithoutVideo)
{
    AddFiles({"mpeg4_640x480.mp4", "mpeg4_mp3.avi", "audio.wav"});
    // A merge group of the first two tasks with an output profile; Root(2) is the audio-only task.
    TTaskNode* group = MakeMergeGroup("Both", {0, 1}, "MP3 Audio (*.mp3)");
    for (TTaskNode* node : {group, Root(2)}) {
        form->Tree1->SelectOnly(node);
        form->button_effectClick(form->button_effect);
        form->Button_CropClick(form->Button_Crop);
        // Neither button adds a child: the group keeps its two members and the audio task stays
        // bare.
        EXPECT_EQ(node->childCount(), node == group ? 2 : 0);
    }
    // No modal form was shown for either node.
    EXPECT_TRUE(script->ModalForms().empty());
    EXPECT_FALSE(group->Data.HasEffect);
    EXPECT_FALSE(group->Data.HasCrop);
}

TEST_F(EffectCropDialogTest, TheResultIsTheConversionsEffectAndTheConversionAppliesItInTheRegion)
{
    AddAndSelect("mpeg4_640x480.mp4");
    TTree rendered;
    OpenEffect([&](TForm_effect& f) {
        f.PREVIEW_CHECK->setChecked(false);
        f.Image32->SetBand({40, 30, 200, 150});
        f.bsSkinSlider1->setValue(70);
        f.bsSkinSlider3->setValue(40);
        f.bsSkinSlider5->setValue(2);
        f.bsSkinSlider10->setValue(-60);
        f.Edit2->setValue(3);
        // A drag there and back with preview off renders the current values once more and leaves
        // the band as set.
        Drag(f.Image32, {100, 100}, {101, 100});
        Drag(f.Image32, {101, 100}, {100, 100});
        // The same frame through the conversion's pipeline, pixel for pixel.
        TTree task = *CurrentTask;
        task.EffectWholeFrame = false;
        task.EffectLeft = f.EffectRegion.Left, task.EffectTop = f.EffectRegion.Top;
        task.EffectRight = f.EffectRegion.Right, task.EffectBottom = f.EffectRegion.Bottom;
        // Only the five fields set in the dialog are copied from v; the rest of the task keeps
        // what CurrentTask holds.
        const TEffectValues v{70, 3, 40, 0, 2, 0, 0, 0, 0, -60, 0, 0};
        task.Brightness = v.Brightness, task.Mosaic = v.Mosaic, task.Contrast = v.Contrast, task.Blur = v.Blur;
        task.Red = v.Red;
        TBitmap frame = f.EffectFrame;
        ApplyFrameEffects(frame, task, nullptr);
        int bad = -1;
        // The preview and the conversion's pipeline must agree byte for byte; on failure bad names
        // the first differing row.
        EXPECT_TRUE(SamePixels(f.Image->Bitmap(), frame, &bad)) << "first row that differs: " << bad;
        f.Button_OKClick(f.Button_OK);
    });
    const TTree t = Task(0);
    ASSERT_TRUE(t.HasEffect);
    ASSERT_FALSE(t.EffectWholeFrame);
    EXPECT_EQ(Lines(ChildNamed(Root(0), "Effect")),
              (std::vector<std::string>{"Brightness = 70", "Contrast = 40", "Mosaic = 3", "Blur = 2", "Red = -60"}));

    // Converting at the source's own size and rate makes output picture i match source picture i,
    // so each can be compared with the effect applied to it.
    Convert(640, 480);
    const std::vector<TBitmap> out = Pictures(OutputFile(), 5);
    const std::vector<TBitmap> in = Pictures(t.SourceFile, 5);
    ASSERT_EQ(out.size(), 5u);
    ASSERT_EQ(in.size(), 5u);
    const TRect region{t.EffectLeft, t.EffectTop, t.EffectRight, t.EffectBottom};
    for (size_t i = 0; i < 5; ++i) {
        ASSERT_EQ(out[i].Width(), 640);
        ASSERT_EQ(out[i].Height(), 480);
        TBitmap expected = in[i];
        TTree copy = t;
        ApplyFrameEffects(expected, copy, nullptr);
        // Inside: the effect; outside (a band below and one to the right): the source.
        EXPECT_GT(Psnr(out[i], region, expected, region), 30) << "frame " << i;
        // Above 30 dB against the expected effect and below 20 dB against the plain source shows
        // the effect is really there, not just lost in compression.
        EXPECT_LT(Psnr(out[i], region, in[i], region), 20) << "frame " << i;
        // Areas starting 8 pixels past the region's bottom and right edges, clear of its border,
        // must still match the source.
        const TRect below{0, t.EffectBottom + 8, 640, 480};
        const TRect right{t.EffectRight + 8, 0, 640, t.EffectBottom};
        EXPECT_GT(Psnr(out[i], below, in[i], below), 30) << "frame " << i;
        EXPECT_GT(Psnr(out[i], right, in[i], right), 30) << "frame " << i;
    }
}

}  // namespace
}  // namespace tessaro::test
