// The effect dialog's handlers: activation from the task record, the twelve
// sliders and their edits, the band, the preview render and its timer, and
// closing. A render runs the same Old Film step and effect chain as the
// conversion, on the region of the picture under the band.
#include "editing/effect/EffectDialog.h"

#include <algorithm>

#include "editing/effects/OldFilmLines.h"
#include "editing/pipeline/FrameEffects.h"
#include "media/probe/AVProbe.h"
#include "platform/core/MainThread.h"
#include "platform/core/Random.h"
#include "platform/ui/ModalResult.h"
#include "rules/tasks/TaskGlobals.h"

namespace tessaro {

namespace {

constexpr TColor kScratchColor = 0;

// Page indexes in the order of the slider numbers 1 to 12.
constexpr int kSliderOrder[12] = {0, 3, 1, 2, 4, 5, 6, 7, 8, 9, 10, 11};
// Index 8 in Pages is OldFilm in SliderValues' order; kSliderOrder puts slider 9 there, and that
// is the slider RebuildOldFilmLines reads.
constexpr int kOldFilmPage = 8;

}  // namespace

TForm_effect* Form_effect = nullptr;

// Made and destroyed beside the handlers, where the overlay source the form
// owns is a complete type.
TForm_effect::TForm_effect(QWidget* parent) : TBandPictureForm(parent) {}

TForm_effect::~TForm_effect() = default;

TTaskBand TForm_effect::BandOf(TTree& t) const
{
    return {t.EffectViewLeft, t.EffectViewTop, t.EffectViewRight, t.EffectViewBottom, t.EffectScaleX,
            t.EffectScaleY,   t.EffectLeft,    t.EffectTop,       t.EffectRight,      t.EffectBottom};
}

// A linear search matching the slider, the edit or the restore button of each page. Any other
// control gives -1, which every caller treats as nothing to do.
int TForm_effect::PageOf(QObject* control) const
{
    for (size_t i = 0; i < Pages.size(); ++i)
        if (control == Pages[i].Slider || control == Pages[i].Edit || control == Pages[i].Restore)
            return static_cast<int>(i);
    return -1;
}

// Page i fills the i-th field, so Pages must keep this order. The sliders are read, not the edits.
TEffectValues TForm_effect::SliderValues() const
{
    TEffectValues v;
    int32_t* fields[12] = {&v.Brightness, &v.Contrast, &v.Saturation, &v.Mosaic, &v.Blur, &v.Sharpen,
                           &v.Emboss,     &v.Noise,    &v.OldFilm,    &v.Red,    &v.Green, &v.Blue};
    for (size_t i = 0; i < 12; ++i)
        *fields[i] = Pages[i].Slider->value();
    return v;
}

// Snapshots the band and the whole-frame flag before any render writes them. snapshotTaken_ lets
// GiveBackTaskView skip when there is no snapshot.
void TForm_effect::TakeTaskView()
{
    if (!CurrentTask)
        return;
    const TTree& t = *CurrentTask;
    atActivation_ = {t.EffectWholeFrame, t.EffectViewLeft, t.EffectViewTop, t.EffectViewRight, t.EffectViewBottom,
                     t.EffectLeft,       t.EffectTop,     t.EffectRight,   t.EffectBottom};
    snapshotTaken_ = true;
}

void TForm_effect::GiveBackTaskView()
{
    if (closingWithOk_ || !CurrentTask || !snapshotTaken_)
        return;
    TTree& task = *CurrentTask;
    task.EffectWholeFrame = atActivation_.WholeFrame;
    task.EffectViewLeft = atActivation_.ViewLeft;
    task.EffectViewTop = atActivation_.ViewTop;
    task.EffectViewRight = atActivation_.ViewRight;
    task.EffectViewBottom = atActivation_.ViewBottom;
    task.EffectLeft = atActivation_.Left;
    task.EffectTop = atActivation_.Top;
    task.EffectRight = atActivation_.Right;
    task.EffectBottom = atActivation_.Bottom;
}

void TForm_effect::ShowTaskValues()
{
    const TTree& task = *CurrentTask;
    const int32_t values[12] = {task.Brightness, task.Contrast, task.Saturation, task.Mosaic,
                                task.Blur,       task.Sharpen,  task.Emboss,     task.Noise,
                                task.OldFilm,    task.Red,      task.Green,      task.Blue};
    for (size_t i = 0; i < 12; ++i)
        Pages[i].Slider->setValue(values[i]);
}

void TForm_effect::FormActivate(QObject*)
{
    // Opening work, once per showing: a window that closes over the dialog
    // activates it again and must not reload the file or the task's values.
    if (!FirstActivationOfShowing())
        return;
    // EffectActive stays false until setup ends, so no render during it writes EffectWholeFrame.
    // Clearing closingWithOk_ makes a cancel of this showing restore the snapshot.
    EffectActive = false;
    closingWithOk_ = false;
    ProcessMessages();
    TakeTaskView();
    if (!CurrentTask || !OpenPicture(PreviewFile)) {
        Close();
        return;
    }
    EffectDib.LoadFromBitmap(EffectFrame);
    if (SharedProbe)
        SharedProbe->Seek(0, 0);
    overlay_ = std::make_unique<TProbeOverlaySource>(SharedProbe);

    EffectRubberband->SetLocation(AsFloatRect(StoredBand(*CurrentTask)));
    ShowTaskValues();
    StartPreview();
    EffectActive = true;
}

void TForm_effect::RenderEffectPreview()
{
    if (EffectRendering || !CurrentTask || EffectFrame.Width() <= 0)
        return;
    EffectRendering = true;
    ++RenderCount;
    TTree& task = *CurrentTask;
    // The whole frame is copied first, so everything outside the band shows unchanged.
    Image->Bitmap() = EffectFrame;

    // Every render writes the band into the task, and a cancel in FormClose undoes this.
    StoreView(task);
    EffectRegion = BandRegion();
    const TPictureRegion& r = EffectRegion;

    // The region is cut at picture size, at least 1 by 1. A band at left 10, top 20 and 100 wide
    // copies the frame drawn at -10, -20 into a bitmap 100 wide; the result goes back at 10, 20.
    TBitmap region(std::max(r.Width(), 1), std::max(r.Height(), 1));
    region.Draw(-r.Left, -r.Top, EffectFrame);
    const TEffectValues values = SliderValues();
    if (values.OldFilm != 0 && OldFilmLines)
        ApplyOldFilm(region, *OldFilmLines, overlay_.get());
    EffectDib.LoadFromBitmap(region);
    ApplyEffectChain(EffectDib, values);
    EffectDib.Draw(Image->Bitmap(), r.Left, r.Top);
    Image->Changed();

    // Set only after activation has finished; true when the region covers the whole picture.
    if (EffectActive)
        task.EffectWholeFrame = CoversPicture(r, EffectFrame.Width(), EffectFrame.Height());
    EffectRendering = false;
}

void TForm_effect::RebuildOldFilmLines()
{
    if (!OldFilmLines)
        return;
    OldFilmLines->clear();
    // Lines are drawn on the region in picture pixels, so they start across
    // the region's own width.
    const int width = std::max(BandRegion().Width(), 1);
    // One line for every five slider steps, plus one: 23 gives 5 lines and 0 gives 1.
    const int count = bsSkinSlider9->value() / 5 + 1;
    for (int i = 0; i < count; ++i)
        OldFilmLines->emplace_back(
            new TOLDLine(Random(width), 10 + Random(90), (Random(10) - 5) / 5.0, kScratchColor));
}

// The edit is set under Busy, so EditChange ignores the echo. The Old Film page rebuilds its lines
// before the render so that it draws the new count. Unlike a band change, this renders directly.
void TForm_effect::SliderChange(QObject* slider)
{
    const int page = PageOf(slider);
    if (page < 0)
        return;
    const bool wasBusy = Busy;
    Busy = true;
    Pages[size_t(page)].Edit->setValue(Pages[size_t(page)].Slider->value());
    Busy = wasBusy;
    if (page == kOldFilmPage)
        RebuildOldFilmLines();
    RenderEffectPreview();
}

// Typing 150 into an edit whose slider stops at 100 leaves the slider at 100, so the edit is set
// back to 100 under Busy.
void TForm_effect::EditChange(QObject* edit)
{
    const int page = PageOf(edit);
    if (Busy || page < 0)
        return;
    TEffectPage& p = Pages[size_t(page)];
    const int before = p.Slider->value();
    p.Slider->setValue(p.Edit->value());
    // A slider already at its limit reports no change: the edit is set to the
    // limit here, once.
    if (p.Slider->value() == before && p.Edit->value() != before) {
        Busy = true;
        p.Edit->setValue(before);
        Busy = false;
    }
}

// Only the slider is set; its edit follows through the slider's change handler.
void TForm_effect::RestoreClick(QObject* restore)
{
    const int page = PageOf(restore);
    if (page >= 0)
        Pages[size_t(page)].Slider->setValue(0);
}

// Each handler acts for its own control, whoever raised it.
void TForm_effect::bsSkinSlider1Change(QObject*) { SliderChange(bsSkinSlider1); }
void TForm_effect::bsSkinSlider2Change(QObject*) { SliderChange(bsSkinSlider2); }
void TForm_effect::bsSkinSlider3Change(QObject*) { SliderChange(bsSkinSlider3); }
void TForm_effect::bsSkinSlider4Change(QObject*) { SliderChange(bsSkinSlider4); }
void TForm_effect::bsSkinSlider5Change(QObject*) { SliderChange(bsSkinSlider5); }
void TForm_effect::bsSkinSlider6Change(QObject*) { SliderChange(bsSkinSlider6); }
void TForm_effect::bsSkinSlider7Change(QObject*) { SliderChange(bsSkinSlider7); }
void TForm_effect::bsSkinSlider8Change(QObject*) { SliderChange(bsSkinSlider8); }
void TForm_effect::bsSkinSlider9Change(QObject*) { SliderChange(bsSkinSlider9); }
void TForm_effect::bsSkinSlider10Change(QObject*) { SliderChange(bsSkinSlider10); }
void TForm_effect::bsSkinSlider11Change(QObject*) { SliderChange(bsSkinSlider11); }
void TForm_effect::bsSkinSlider12Change(QObject*) { SliderChange(bsSkinSlider12); }
void TForm_effect::Edit1Change(QObject*) { EditChange(Edit1); }
void TForm_effect::Edit2Change(QObject*) { EditChange(Edit2); }
void TForm_effect::Edit3Change(QObject*) { EditChange(Edit3); }
void TForm_effect::Edit4Change(QObject*) { EditChange(Edit4); }
void TForm_effect::Edit5Change(QObject*) { EditChange(Edit5); }
void TForm_effect::edit6Change(QObject*) { EditChange(edit6); }
void TForm_effect::edit7Change(QObject*) { EditChange(edit7); }
void TForm_effect::edit8Change(QObject*) { EditChange(edit8); }
void TForm_effect::edit9Change(QObject*) { EditChange(edit9); }
void TForm_effect::edit10Change(QObject*) { EditChange(edit10); }
void TForm_effect::edit11Change(QObject*) { EditChange(edit11); }
void TForm_effect::edit12Change(QObject*) { EditChange(edit12); }
// Which page a restore button clears comes from Pages, not from the number in its name.
void TForm_effect::bsSkinButton1Click(QObject*) { RestoreClick(bsSkinButton1); }
void TForm_effect::bsSkinButton3Click(QObject*) { RestoreClick(bsSkinButton3); }
void TForm_effect::bsSkinButton4Click(QObject*) { RestoreClick(bsSkinButton4); }
void TForm_effect::bsSkinButton2Click(QObject*) { RestoreClick(bsSkinButton2); }
void TForm_effect::bsSkinButton5Click(QObject*) { RestoreClick(bsSkinButton5); }
void TForm_effect::bsSkinButton7Click(QObject*) { RestoreClick(bsSkinButton7); }
void TForm_effect::bsSkinButton8Click(QObject*) { RestoreClick(bsSkinButton8); }
void TForm_effect::bsSkinButton9Click(QObject*) { RestoreClick(bsSkinButton9); }
void TForm_effect::bsSkinButton10Click(QObject*) { RestoreClick(bsSkinButton10); }
void TForm_effect::bsSkinButton11Click(QObject*) { RestoreClick(bsSkinButton11); }
void TForm_effect::bsSkinButton12Click(QObject*) { RestoreClick(bsSkinButton12); }
void TForm_effect::bsSkinButton13Click(QObject*) { RestoreClick(bsSkinButton13); }

// Sets every page's slider to 0, taking the pages in slider-number order.
void TForm_effect::bsSkinButton14Click(QObject*)
{
    for (int page : kSliderOrder)
        Pages[size_t(page)].Slider->setValue(0);
}

void TForm_effect::bsSkinButton6Click(QObject*)
{
    EffectRubberband->SetLocation(AsFloatRect(WholeView()));
    RenderEffectPreview();
}

void TForm_effect::Timer1Timer(QObject*)
{
    // A tick does nothing until CanTick allows it and a new frame pair arrives. The frame then
    // goes to the source view before the render.
    if (!CanTick() || !NextFramePair(EffectFrame))
        return;
    Image32->Bitmap() = EffectFrame;
    Image32->Changed();
    RenderEffectPreview();
}

void TForm_effect::RubberbandChanged() { RenderUnlessPreviewing(); }

void TForm_effect::Button_OKClick(QObject*)
{
    // The timer stops first so that no tick renders while the task is written. EffectRegion is the
    // last render's region.
    Timer1->stop();
    if (CurrentTask) {
        TTree& task = *CurrentTask;
        StoreRegion(task, EffectRegion);
        const TEffectValues v = SliderValues();
        task.Brightness = v.Brightness, task.Mosaic = v.Mosaic, task.Contrast = v.Contrast;
        task.Saturation = v.Saturation, task.Blur = v.Blur, task.Sharpen = v.Sharpen, task.Emboss = v.Emboss;
        task.Noise = v.Noise, task.OldFilm = v.OldFilm, task.Red = v.Red, task.Green = v.Green, task.Blue = v.Blue;
    }
    // Set before FormClose, so GiveBackTaskView keeps what the renders wrote.
    closingWithOk_ = true;
    FormClose(this);
    SetModalResult(mrOk);
}

void TForm_effect::FormClose(QObject*)
{
    // The renders wrote the band and the whole-frame flag into the task: any
    // close but OK gives the task back as it came.
    GiveBackTaskView();
    snapshotTaken_ = false;
    // The overlay source is released before the probe it was built over closes its file.
    overlay_.reset();
    if (SharedProbe)
        SharedProbe->CloseFile();
    CloseBand();
}

}  // namespace tessaro
