/*
 * Tests of the crop dialog: each test adds a clip, opens TForm_crop through OpenCrop with a lambda
 * that works inside it, and usually ends with OK. After the dialog closes, the test checks the
 * task's crop fields and the lines of the "Crop" node in the tree. Inside the dialog, Timer1Timer
 * is the tick that fills the edits and renders the preview, and PREVIEW_CHECK decides whether
 * ticks come between the user's steps. Two tests also convert the clip and compare each output
 * frame with CropByFilter's crop of the decoded source frame, using PSNR. The last test checks
 * that a file with no pictures leaves the task untouched.
 */
#include "EffectCropFixture.h"

#include <QTest>

#include <cstring>
#include <tuple>

#include "engine/loader/FFmpegApi.h"
#include "support/CoveringWindow.h"

namespace tessaro::test {
namespace {

// The picture cropped by FFmpeg's own crop filter, through the bound functions.
TBitmap CropByFilter(const TBitmap& picture, int x, int y, int w, int h)
{
    // The result stays an empty bitmap when any FFmpeg step fails or the sink gives another pixel
    // format; the failure is recorded by EXPECT_TRUE(ok) below rather than thrown.
    TBitmap result;
    AVFilterGraph* graph = ff::avfilter_graph_alloc();
    AVFilterContext* source = nullptr;
    AVFilterContext* sink = nullptr;
    // Describes the input to the buffer source: its size, the pixel format as its integer enum
    // value, a 1/25 time base and square pixels. A 640x480 picture gives
    // "video_size=640x480:pix_fmt=…".
    const std::string args = "video_size=" + std::to_string(picture.Width()) + "x" +
                             std::to_string(picture.Height()) + ":pix_fmt=" + std::to_string(AV_PIX_FMT_BGR24) +
                             ":time_base=1/25:pixel_aspect=1/1";
    AVFrame* in = ff::av_frame_alloc();
    AVFrame* out = ff::av_frame_alloc();
    // The crop filter's options are in the order width:height:x:y, so CropByFilter(in, 100, 60,
    // 440, 360) gives "crop=440:360:100:60:exact=1". exact=1 asks the filter not to round the
    // position or size.
    const std::string crop = "crop=" + std::to_string(w) + ":" + std::to_string(h) + ":" + std::to_string(x) +
                             ":" + std::to_string(y) + ":exact=1";
    AVFilterInOut* outputs = ff::avfilter_inout_alloc();
    AVFilterInOut* inputs = ff::avfilter_inout_alloc();
    // The source and sink must both exist before the crop description can be linked between them;
    // the && stops at the first failure.
    bool ok = ff::avfilter_graph_create_filter(&source, ff::avfilter_get_by_name("buffer"), "in", args.c_str(),
                                               nullptr, graph) >= 0 &&
              ff::avfilter_graph_create_filter(&sink, ff::avfilter_get_by_name("buffersink"), "out", nullptr,
                                               nullptr, graph) >= 0;
    if (ok) {
        // Labels the source's open output "in" and the sink's open input "out", so the parsed crop
        // chain is joined from source to sink. The names are av_strdup'ed because
        // avfilter_inout_free frees them.
        outputs->name = ff::av_strdup("in");
        outputs->filter_ctx = source;
        inputs->name = ff::av_strdup("out");
        inputs->filter_ctx = sink;
        // The graph must be configured after parsing and before any frame is pushed, or the buffer
        // source rejects frames.
        ok = ff::avfilter_graph_parse_ptr(graph, crop.c_str(), &inputs, &outputs, nullptr) >= 0 &&
             ff::avfilter_graph_config(graph, nullptr) >= 0;
    }
    if (ok) {
        in->width = picture.Width();
        in->height = picture.Height();
        in->format = AV_PIX_FMT_BGR24;
        in->pts = 0;
        // With an alignment of 0 FFmpeg chooses the padding, so linesize can exceed width*3. That
        // is why rows are copied one at a time rather than in one block.
        ok = ff::av_frame_get_buffer(in, 0) >= 0;
        for (int row = 0; ok && row < picture.Height(); ++row)
            std::memcpy(in->data[0] + row * in->linesize[0], picture.ScanLine(row), size_t(picture.Width()) * 3);
        // One frame in and one out is enough because crop turns each input frame into exactly one
        // output frame. No end-of-stream flush is sent.
        ok = ok && ff::av_buffersrc_add_frame_flags(source, in, 0) >= 0 && ff::av_buffersink_get_frame(sink, out) >= 0;
    }
    EXPECT_TRUE(ok);
    // The output rows are read with the output frame's own linesize, which need not equal the
    // copied width of width*3 bytes.
    if (ok && out->format == AV_PIX_FMT_BGR24) {
        result.SetSize(out->width, out->height);
        for (int row = 0; row < out->height; ++row)
            std::memcpy(result.ScanLine(row), out->data[0] + row * out->linesize[0], size_t(out->width) * 3);
    }
    // Runs on every path, including failures. Each free call takes a pointer to the pointer and
    // clears it.
    ff::avfilter_inout_free(&inputs);
    ff::avfilter_inout_free(&outputs);
    ff::av_frame_free(&in);
    ff::av_frame_free(&out);
    ff::avfilter_graph_free(&graph);
    return result;
}

TEST_F(EffectCropDialogTest, TheFirstOpeningShowsTheWholePictureAndOkListsIt)
{
    AddAndSelect("mpeg4_640x480.mp4");
    // The first tick is what fills the edits with the whole picture; before it, they have no
    // picture values.
    OpenCrop([](TForm_crop& f) {
        f.Timer1Timer(f.Timer1);
        EXPECT_EQ(f.edit1->value(), 0);
        EXPECT_EQ(f.edit2->value(), 640);
        EXPECT_EQ(f.edit3->value(), 0);
        EXPECT_EQ(f.edit4->value(), 480);
        EXPECT_EQ(f.edit_x->value(), 640);
        EXPECT_EQ(f.edit_y->value(), 480);
        // The view shows 640x480 at 279 control pixels wide, which fits the 209 bottom stored
        // below: 279*480/640 = 209.25.
        EXPECT_EQ(f.Image32->Band().Right, 279);  // the band covers the displayed picture only
        EXPECT_EQ(f.Image->Bitmap().Width(), 640);
        f.Button_OKClick(f.Button_OK);
    });
    const TTree& t = Task(0);
    // OK with the untouched whole picture still counts as a crop: HasCrop is set and a checked,
    // expanded "Crop" node with five lines is added.
    EXPECT_TRUE(t.HasCrop);
    EXPECT_EQ(t.CropFrameRight, 640);
    EXPECT_EQ(t.CropViewRight, 279);
    EXPECT_EQ(t.CropViewBottom, 209);
    TTaskNode* marker = ChildNamed(Root(0), "Crop");
    ASSERT_NE(marker, nullptr);
    EXPECT_TRUE(marker->Checked());
    EXPECT_TRUE(marker->isExpanded());
    EXPECT_EQ(Lines(marker), (std::vector<std::string>{"Left = 0", "Right   = 640", "Top = 0", "Bottom = 480",
                                                       "Cropped area size = 640 X 480"}));
}

TEST_F(EffectCropDialogTest, TypedEdgesKeepTheirGapAndTheirPicturePixels)
{
    AddAndSelect("mpeg4_640x480.mp4");
    OpenCrop([](TForm_crop& f) {
        // With Preview off no tick runs on its own, so each check below sees only what the edit
        // change itself did.
        f.PREVIEW_CHECK->setChecked(false);
        f.bsSkinButton14Click(f.bsSkinButton14);
        // The left edge is held at least 20 picture pixels before the right one: with right at
        // 640, a typed 635 becomes 620 and the width 20.
        f.edit1->setValue(635);
        EXPECT_EQ(f.edit1->value(), 620);
        EXPECT_EQ(f.edit_x->value(), 20);
        // A render or a tick later it is still 620, not read back through the band.
        f.PREVIEW_CHECK->setChecked(true);
        f.Timer1Timer(f.Timer1);
        EXPECT_EQ(f.edit1->value(), 620);
        // The band is placed from the edge value scaled to the view: 620*279/640 ≈ 270.28 control
        // pixels.
        EXPECT_NEAR(f.Image32->Band().Left, 620 * 279.0 / 640, 1e-9);
        EXPECT_EQ(f.Image->Bitmap().Width(), 20);
        f.PREVIEW_CHECK->setChecked(false);

        // Default with "Preview" off shows the whole picture at once.
        const int renders = f.RenderCount;
        // The default button resets all four edges and renders exactly once, even with Preview
        // off.
        f.bsSkinButton14Click(f.bsSkinButton14);
        EXPECT_EQ(f.RenderCount, renders + 1);
        EXPECT_EQ(f.edit1->value(), 0);
        EXPECT_EQ(f.edit2->value(), 640);
        EXPECT_EQ(f.edit_x->value(), 640);

        // The 20-pixel gap also pushes the right edge up: right 5 against left 0 becomes 20.
        f.edit2->setValue(5);
        EXPECT_EQ(f.edit2->value(), 20);
        f.bsSkinButton14Click(f.bsSkinButton14);
        f.edit1->setValue(10);
        f.edit2->setValue(15);
        // With left at 10, a right of 15 is raised to 10+20 = 30, so the width is again 20.
        EXPECT_EQ(f.edit2->value(), 30);
        EXPECT_EQ(f.edit_x->value(), 20);
        // The same gap holds vertically: bottom 5 against top 0 becomes 20.
        f.edit4->setValue(5);
        EXPECT_EQ(f.edit4->value(), 20);
        f.edit3->setValue(475);
        EXPECT_EQ(f.edit3->value(), 0);  // 20 above the bottom is as far as it goes
        f.edit1->setValue(635);
        f.Button_OKClick(f.Button_OK);
    });
    const TTree& t = Task(0);
    EXPECT_EQ(t.CropLeft, 10);  // 635 against right 30: moved to 10
    EXPECT_EQ(t.CropRight, 30);
    EXPECT_EQ(t.CropTop, 0);
    EXPECT_EQ(t.CropBottom, 20);
    EXPECT_EQ(t.CropFrameLeft, 10);
    EXPECT_EQ(Lines(ChildNamed(Root(0), "Crop")).back(), "Cropped area size = 20 X 20");
}

// Edges typed as a person types them: the edit focused, one digit at a
// time, Enter at the end; while "Preview" plays, a tick comes between the keys.
TEST_F(EffectCropDialogTest, EdgesTypedWithPreviewOnOrOffHoldAndReachTheConversion)
{
    // Runs once with Preview on and once off. Each pass adds the file again, so the task under
    // test is always the last root.
    for (const bool preview : {true, false}) {
        SCOPED_TRACE(preview ? "Preview on" : "Preview off");
        AddFiles({"h264_aac.mp4"});  // 1280x720
        const int row = form->Tree1->RootCount() - 1;
        form->Tree1->SelectOnly(Root(row));
        OpenCrop([preview](TForm_crop& f) {
            ASSERT_TRUE(f.PREVIEW_CHECK->isChecked());  // the state it opens in
            f.Timer1Timer(f.Timer1);
            ASSERT_EQ(f.edit2->value(), 1280);
            f.PREVIEW_CHECK->setChecked(preview);
            // Stands in for the preview timer between keystrokes; with Preview off nothing runs
            // between keys.
            const auto tick = [&] {
                if (preview)
                    f.Timer1Timer(f.Timer1);
            };
            const struct {
                TSkinSpinEdit* edit;
                std::string digits;
            } typed[] = {{f.edit1, "100"}, {f.edit2, "1000"}, {f.edit3, "50"}, {f.edit4, "600"}};
            for (const auto& t : typed) {
                t.edit->setFocus();
                // Selecting all makes the first digit replace the old value instead of being
                // appended to it.
                t.edit->selectAll();
                for (size_t i = 0; i < t.digits.size(); ++i) {
                    QTest::keyClick(t.edit, t.digits[i]);
                    tick();
                    // Partial text must not be corrected while typing. Right is typed after left
                    // is 100, so "1", "10" and "100" are all below the 120 minimum, yet each must
                    // stay exactly as typed.
                    EXPECT_EQ(t.edit->cleanText().toStdString(), t.digits.substr(0, i + 1));
                }
                QTest::keyClick(t.edit, Qt::Key_Return);
                EXPECT_EQ(t.edit->value(), std::stoi(t.digits));
                tick();
            }
            tick();
            EXPECT_EQ(f.edit1->value(), 100);
            EXPECT_EQ(f.edit2->value(), 1000);
            EXPECT_EQ(f.edit3->value(), 50);
            EXPECT_EQ(f.edit4->value(), 600);
            // The sizes follow from the typed edges: 1000-100 = 900 wide and 600-50 = 550 high.
            EXPECT_EQ(f.edit_x->value(), 900);
            EXPECT_EQ(f.edit_y->value(), 550);
            EXPECT_EQ(f.Image->Bitmap().Width(), 900);
            EXPECT_EQ(f.Image->Bitmap().Height(), 550);
            f.Button_OKClick(f.Button_OK);
        });
        TTree& t = Task(row);
        EXPECT_TRUE(t.HasCrop);
        EXPECT_EQ(t.CropLeft, 100);
        EXPECT_EQ(t.CropRight, 1000);
        EXPECT_EQ(t.CropTop, 50);
        EXPECT_EQ(t.CropBottom, 600);
        EXPECT_EQ(Lines(ChildNamed(Root(row), "Crop")),
                  (std::vector<std::string>{"Left = 100", "Right   = 1000", "Top = 50", "Bottom = 600",
                                            "Cropped area size = 900 X 550"}));
        // BuildOutputOptions reads the task through CurrentTask, which is set for the call and
        // cleared after it so the next pass starts clean.
        CurrentTask = &t;
        // The conversion gets margins cut from each side, not edge positions: cropbottom 720-600 =
        // 120 and cropright 1280-1000 = 280, each line ending in CR LF.
        EXPECT_EQ(form->BuildOutputOptions().ExtOptions,
                  "croptop=50\r\ncropbottom=120\r\ncropleft=100\r\ncropright=280\r\n");
        CurrentTask = nullptr;
    }
}

// The band is dragged while an edge edit still has the focus: the edit does
// not keep an edge the band no longer has.
TEST_F(EffectCropDialogTest, DraggingTheBandTakesTheFocusAndTheEdgesFollowIt)
{
    AddFiles({"h264_aac.mp4"});
    form->Tree1->SelectOnly(Root(0));
    OpenCrop([](TForm_crop& f) {
        f.Timer1Timer(f.Timer1);
        f.edit1->setFocus();
        ASSERT_TRUE(f.edit1->hasFocus());
        f.edit1->selectAll();
        QTest::keyClicks(f.edit1, "200");
        QTest::keyClick(f.edit1, Qt::Key_Return);
        ASSERT_EQ(f.edit1->value(), 200);
        const double left = f.Image32->Band().Left;
        // A click inside the band must take the focus from edit1. Otherwise the edit could write
        // its own value back over the dragged edge.
        QTest::mouseClick(f.Image32, Qt::LeftButton, {}, QPoint(140, 100));
        EXPECT_FALSE(f.edit1->hasFocus());
        Drag(f.Image32, {140, 100}, {120, 100});
        f.Timer1Timer(f.Timer1);
        // 20 control pixels are 91 of the picture's, which the band moves by.
        EXPECT_NEAR(f.Image32->Band().Left, left - 91 / f.CropRatioX, 1e-9);
        // After the drag, the edit follows the band's region, not the 200 that was typed before.
        EXPECT_EQ(f.edit1->value(), f.CropRegion.Left);
        EXPECT_EQ(f.edit1->value(), 200 - 91);
        EXPECT_EQ(f.CroppedWidth(), 1280 - 200);
        f.Button_OKClick(f.Button_OK);
    });
    // The stored edge and the stored frame edge must agree after a drag.
    EXPECT_EQ(Task(0).CropLeft, Task(0).CropFrameLeft);
}

// A window closing over the dialog activates it again: the band and the
// edges stay where the user put them.
TEST_F(EffectCropDialogTest, AWindowClosingOverTheCropDialogLeavesTheBandAndTheEdges)
{
    AddFiles({"h264_aac.mp4"});
    form->Tree1->SelectOnly(Root(0));
    OpenCrop([](TForm_crop& f) {
        f.PREVIEW_CHECK->setChecked(false);
        Drag(f.Image32, {279, 183}, {200, 150});  // the bottom-right handle
        const TFloatRect band = f.Image32->Band();
        const TPictureRegion region = f.CropRegion;
        ASSERT_LT(region.Right, 1280);
        // Another window shows over the dialog and closes again, so the dialog is activated a
        // second time. Activation must not reset the band or the edges.
        CoverAndUncover(f);
        EXPECT_TRUE(WaitUntilActive(f));
        // Reactivation must not end the dialog on its own.
        EXPECT_EQ(f.ModalResult(), mrNone);
        EXPECT_EQ(f.Image32->Band().Right, band.Right);
        EXPECT_EQ(f.Image32->Band().Bottom, band.Bottom);
        EXPECT_EQ(f.edit2->value(), region.Right);
        EXPECT_EQ(f.edit4->value(), region.Bottom);
        EXPECT_EQ(f.CroppedWidth(), region.Width());
        f.Button_OKClick(f.Button_OK);
    });
    EXPECT_TRUE(Task(0).HasCrop);
    EXPECT_LT(Task(0).CropRight, 1280);
}

// The band dragged by its inside: its four edges move by the same picture
// pixels and the size stays; against an edge of the picture it stops there.
TEST_F(EffectCropDialogTest, MovingTheCropBandKeepsItsSizeInPicturePixels)
{
    AddFiles({"h264_aac.mp4"});  // 1280 x 720
    form->Tree1->SelectOnly(Root(0));
    OpenCrop([](TForm_crop& f) {
        f.PREVIEW_CHECK->setChecked(false);
        f.bsSkinButton14Click(f.bsSkinButton14);  // the whole picture, rendered
        f.edit1->setValue(100);
        f.edit2->setValue(740);
        f.edit3->setValue(60);
        f.edit4->setValue(420);
        ASSERT_EQ(f.CroppedWidth(), 640);
        ASSERT_EQ(f.CroppedHeight(), 360);
        // 13 and 7 control pixels are 59.4 and 31.9 of the picture's.
        const QPointF at = Middle(f.Image32->Band());
        // The moves are made in five steps, so any rounding in each step would add up. The edges
        // move by the rounded totals: 59.4 gives 59 and 31.9 gives 32.
        DragInSteps(f.Image32, at, at + QPointF(13, 7), 5);
        // 100+59 = 159 and 740+59 = 799; below, 60+32 = 92 and 420+32 = 452. The width and height
        // stay 640 and 360.
        EXPECT_EQ(f.edit1->value(), 159);
        EXPECT_EQ(f.edit2->value(), 799);
        EXPECT_EQ(f.edit3->value(), 92);
        EXPECT_EQ(f.edit4->value(), 452);
        EXPECT_EQ(f.CroppedWidth(), 640);
        EXPECT_EQ(f.CroppedHeight(), 360);
        // The band marks the region it moved.
        const TFloatRect band = f.Image32->Band();
        // The band is drawn back from the moved region: picture pixels divided by the ratio, plus
        // the view's offset in the control.
        EXPECT_NEAR(band.Left, 159 / f.CropRatioX + f.CropViewRect.Left, 1e-9);
        EXPECT_NEAR(band.Bottom, 452 / f.CropRatioY + f.CropViewRect.Top, 1e-9);

        // Far to the right and down: it stops at the picture's edges.
        const QPointF again = Middle(f.Image32->Band());
        // 200x100 control pixels is far more than the room left, so the band is stopped with its
        // right and bottom on the picture. That puts left at 1280-640 = 640 and top at 720-360 =
        // 360.
        DragInSteps(f.Image32, again, again + QPointF(200, 100), 8);
        EXPECT_EQ(f.edit2->value(), 1280);
        EXPECT_EQ(f.edit1->value(), 640);
        EXPECT_EQ(f.edit4->value(), 720);
        EXPECT_EQ(f.edit3->value(), 360);
        EXPECT_NEAR(f.Image32->Band().Right, f.CropViewRect.Right, 1e-9);
        EXPECT_EQ(f.Image->Bitmap().Width(), 640);
        EXPECT_EQ(f.Image->Bitmap().Height(), 360);
        f.Button_OKClick(f.Button_OK);
    });
    const TTree& t = Task(0);
    EXPECT_EQ(t.CropLeft, 640);
    EXPECT_EQ(t.CropRight, 1280);
    EXPECT_EQ(t.CropFrameRight - t.CropFrameLeft, 640);
    EXPECT_EQ(t.CropFrameBottom - t.CropFrameTop, 360);
    EXPECT_EQ(Lines(ChildNamed(Root(0), "Crop")).back(), "Cropped area size = 640 X 360");
}

TEST_F(EffectCropDialogTest, ABandOffThePictureGivesNoCrop)
{
    AddFiles({"h264_aac.mp4"});  // 1280x720: bars above and below the picture
    form->Tree1->SelectOnly(Root(0));
    OpenCrop([](TForm_crop& f) {
        f.PREVIEW_CHECK->setChecked(false);
        // The band is put, in control coordinates, on the bar below the shown picture, outside the
        // picture's rows.
        f.Image32->SetBand({10, 190, 50, 205});
        // A one-pixel drag makes the dialog read the band it was given and derive the edges from
        // it.
        Drag(f.Image32, {20, 195}, {21, 195});
        EXPECT_LE(f.edit_y->value(), 0);
        // Even an empty region leaves a preview one pixel high rather than none.
        EXPECT_EQ(f.Image->Bitmap().Height(), 1);
        f.Button_OKClick(f.Button_OK);
    });
    // No crop is stored and no node is added, yet the view band's top of 190 is kept in the task.
    EXPECT_FALSE(Task(0).HasCrop);
    EXPECT_EQ(ChildNamed(Root(0), "Crop"), nullptr);
    EXPECT_EQ(Task(0).CropViewTop, 190);
}

TEST_F(EffectCropDialogTest, ACropConvertsToThePictureOfTheRegion)
{
    AddAndSelect("mpeg4_640x480.mp4");
    OpenCrop([](TForm_crop& f) {
        f.Timer1Timer(f.Timer1);  // the first tick fills the edits
        f.PREVIEW_CHECK->setChecked(false);
        f.edit1->setValue(100);
        f.edit2->setValue(540);
        f.edit3->setValue(60);
        f.edit4->setValue(420);
        EXPECT_EQ(f.edit_x->value(), 440);
        EXPECT_EQ(f.edit_y->value(), 360);
        // The preview is the same part of the shown picture.
        const TBitmap& part = f.Image->Bitmap();
        ASSERT_EQ(part.Width(), 440);
        ASSERT_EQ(part.Height(), 360);
        // The preview's first row must equal row 60 of the shown bitmap from byte 300, which is
        // the left edge of 100 pixels times 3 bytes.
        EXPECT_EQ(std::memcmp(part.ScanLine(0), f.Image32->Bitmap().ScanLine(60) + 300, 440 * 3), 0);
        f.Button_OKClick(f.Button_OK);
    });
    const TTree t = Task(0);
    ASSERT_TRUE(t.HasCrop);
    EXPECT_EQ(Lines(ChildNamed(Root(0), "Crop")),
              (std::vector<std::string>{"Left = 100", "Right   = 540", "Top = 60", "Bottom = 420",
                                        "Cropped area size = 440 X 360"}));

    Convert(440, 360);
    const std::vector<TBitmap> out = Pictures(OutputFile(), 5);
    const std::vector<TBitmap> in = Pictures(t.SourceFile, 5);
    ASSERT_EQ(out.size(), 5u);
    ASSERT_EQ(in.size(), 5u);
    for (size_t i = 0; i < 5; ++i) {
        ASSERT_EQ(out[i].Width(), 440);
        ASSERT_EQ(out[i].Height(), 360);
        // The expected frame is FFmpeg's crop of the same decoded source frame. A PSNR above 30
        // allows for the loss of re-encoding.
        const TBitmap expected = CropByFilter(in[i], 100, 60, 440, 360);
        ASSERT_EQ(expected.Width(), 440);
        EXPECT_GT(Psnr(out[i], {0, 0, 440, 360}, expected, {0, 0, 440, 360}), 30) << "frame " << i;
    }
}

// A phone's portrait clip (stored 320x180, shown turned a quarter clockwise)
// shows upright, and a band drawn or edges typed on it crop the upright picture.
TEST_F(EffectCropDialogTest, OnATurnedClipTheCropIsDrawnOnTheUprightPicture)
{
    AddAndSelect("rotated_90.mp4");
    OpenCrop([](TForm_crop& f) {
        f.PREVIEW_CHECK->setChecked(false);
        // The crop frame is the upright picture, so width and height are swapped from the stored
        // 320x180.
        ASSERT_EQ(f.CropFrame.Width(), 180);
        ASSERT_EQ(f.CropFrame.Height(), 320);
        // The edge limits follow the upright picture, so a bottom up to 320 can be typed.
        EXPECT_EQ(f.edit2->maximum(), 180);
        EXPECT_EQ(f.edit4->maximum(), 320);
        // The view shows it standing: taller than wide.
        EXPECT_GT(f.CropViewRect.Height(), f.CropViewRect.Width());

        // The lower half drawn with the band.
        const TRect view = f.CropViewRect;
        f.Image32->SetBand({float(view.Left), float(view.Top + view.Height() / 2.0), float(view.Right),
                            float(view.Bottom)});
        // A 0.1-pixel nudge makes the dialog read the band set just above.
        Drag(f.Image32, Middle(f.Image32->Band()), Middle(f.Image32->Band()) + QPointF(0.1, 0));
        EXPECT_EQ(f.edit1->value(), 0);
        EXPECT_EQ(f.edit2->value(), 180);
        // The top is only checked within 2 pixels, because mapping the band's half-height back to
        // picture pixels can round.
        EXPECT_NEAR(f.edit3->value(), 160, 2);
        EXPECT_EQ(f.edit4->value(), 320);

        // Edges typed where only the standing picture has room: a bottom of 280.
        f.edit1->setValue(20);
        f.edit2->setValue(160);
        f.edit3->setValue(40);
        f.edit4->setValue(280);
        EXPECT_EQ(f.edit_x->value(), 140);
        EXPECT_EQ(f.edit_y->value(), 240);
        const TBitmap& part = f.Image->Bitmap();
        ASSERT_EQ(part.Width(), 140);
        ASSERT_EQ(part.Height(), 240);
        for (int y = 0; y < 240; y += 60)
            EXPECT_EQ(std::memcmp(part.ScanLine(y), f.CropFrame.ScanLine(40 + y) + 20 * 3, 140 * 3), 0) << y;
        f.Button_OKClick(f.Button_OK);
    });
    const TTree& t = Task(0);
    ASSERT_TRUE(t.HasCrop);
    EXPECT_EQ(Lines(ChildNamed(Root(0), "Crop")),
              (std::vector<std::string>{"Left = 20", "Right   = 160", "Top = 40", "Bottom = 280",
                                        "Cropped area size = 140 X 240"}));
}

// The converted crop of a turned clip is that part of the upright picture.
TEST_F(EffectCropDialogTest, ACropOfATurnedClipConvertsToThatPartOfTheUprightPicture)
{
    AddAndSelect("rotated_90.mp4");
    OpenCrop([](TForm_crop& f) {
        f.Timer1Timer(f.Timer1);  // the first tick fills the edits
        f.PREVIEW_CHECK->setChecked(false);
        f.edit1->setValue(20);
        f.edit2->setValue(160);
        f.edit3->setValue(40);
        f.edit4->setValue(280);
        f.Button_OKClick(f.Button_OK);
    });
    const TTree t = Task(0);
    ASSERT_TRUE(t.HasCrop);
    EXPECT_EQ(std::tie(t.CropLeft, t.CropRight, t.CropTop, t.CropBottom), std::make_tuple(20, 160, 40, 280));
    // The task records the upright size, not the stored 320x180.
    EXPECT_EQ(t.SourceWidth, 180);
    EXPECT_EQ(t.SourceHeight, 320);

    Convert(140, 240, 30);
    const std::vector<TBitmap> out = Pictures(OutputFile(), 5);
    const std::vector<TBitmap> in = Pictures(t.SourceFile, 5);
    ASSERT_EQ(out.size(), 5u);
    ASSERT_EQ(in.size(), 5u);
    for (size_t i = 0; i < 5; ++i) {
        // The decoded source frames are already upright, 180 wide, so cropping them directly is
        // the expected output.
        ASSERT_EQ(in[i].Width(), 180);
        ASSERT_EQ(out[i].Width(), 140);
        ASSERT_EQ(out[i].Height(), 240);
        const TBitmap expected = CropByFilter(in[i], 20, 40, 140, 240);
        ASSERT_EQ(expected.Width(), 140);
        EXPECT_GT(Psnr(out[i], {0, 0, 140, 240}, expected, {0, 0, 140, 240}), 30) << "frame " << i;
    }
}

}  // namespace
}  // namespace tessaro::test

namespace tessaro::test {
namespace {

TEST_F(EffectCropDialogTest, AFileWithoutPicturesClosesBothDialogsAndChangesNothing)
{
    AddAndSelect("mpeg4_640x480.mp4");
    // The file went bad after it was added.
    PreviewFile = MediaPath("garbage.avi");
    int actions = 0;
    script->OnModal("Form_effect", [&](TForm&) { ++actions; return mrOk; });
    script->OnModal("Form_crop", [&](TForm&) { ++actions; return mrOk; });
    form->button_effectClick(form->button_effect);
    // Set again before the crop command so that it too opens on the unreadable file.
    PreviewFile = MediaPath("garbage.avi");
    form->Button_CropClick(form->Button_Crop);
    // The counter staying at 0 shows neither scripted answer was asked for, while ModalForms still
    // records both forms as opened.
    EXPECT_EQ(actions, 0);
    EXPECT_EQ(script->ModalForms(), (std::vector<std::string>{"Form_effect", "Form_crop"}));
    EXPECT_FALSE(Task(0).HasEffect);
    EXPECT_FALSE(Task(0).HasCrop);
    // Nothing was added under the task's node, neither an effect nor a crop child.
    EXPECT_EQ(Root(0)->childCount(), 0);
}

}  // namespace
}  // namespace tessaro::test
