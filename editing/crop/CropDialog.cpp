// The crop dialog's handlers: activation from the task record, the band and
// the four typed edges, the preview render and its timer, and closing. The
// edits hold the crop in picture pixels: a typed edge is kept as typed and
// the band follows it at the view's scale. A render never writes into an edit
// the user is typing in.
#include "editing/crop/CropDialog.h"

#include <algorithm>

#include "platform/core/MainThread.h"
#include "platform/ui/ModalResult.h"
#include "rules/tasks/TTree.h"
#include "rules/tasks/TaskGlobals.h"

namespace tessaro {

namespace {

// The edit has the focus, or shows digits not yet entered (the edits count a
// number once it is entered, not at every key).
bool BeingTyped(const TSkinSpinEdit* edit)
{
    bool shown = false;
    const int value = edit->locale().toInt(edit->cleanText(), &shown);
    return edit->hasFocus() || !shown || value != edit->value();
}

}  // namespace

TForm_crop* Form_crop = nullptr;

TForm_crop::TForm_crop(QWidget* parent) : TBandPictureForm(parent) {}

TTaskBand TForm_crop::BandOf(TTree& t) const
{
    return {t.CropViewLeft, t.CropViewTop,   t.CropViewRight, t.CropViewBottom, t.CropScaleX,
            t.CropScaleY,   t.CropFrameLeft, t.CropFrameTop,  t.CropFrameRight, t.CropFrameBottom};
}

TPictureRegion TForm_crop::TypedEdges() const
{
    return {edit1->value(), edit3->value(), edit2->value(), edit4->value()};
}

void TForm_crop::ShowEdge(TSkinSpinEdit* edit, int value)
{
    if (!BeingTyped(edit))
        edit->setValue(value);
}

void TForm_crop::ShowEdges(const TPictureRegion& r)
{
    const bool wasBusy = Busy;
    Busy = true;
    ShowEdge(edit1, r.Left);
    ShowEdge(edit2, r.Right);
    ShowEdge(edit3, r.Top);
    ShowEdge(edit4, r.Bottom);
    Busy = wasBusy;
    ShowSize(r);
}

void TForm_crop::ShowSize(const TPictureRegion& r)
{
    const bool wasBusy = Busy;
    Busy = true;
    edit_x->setValue(r.Width());
    edit_y->setValue(r.Height());
    Busy = wasBusy;
}

void TForm_crop::PlaceBandOnView()
{
    CropRubberband->SetLocation(ClipToView(WholeView(), CropViewRect));
}

void TForm_crop::LimitEdges()
{
    const bool wasBusy = Busy;
    Busy = true;
    edit1->setMaximum(CropFrame.Width());
    edit2->setMaximum(CropFrame.Width());
    edit3->setMaximum(CropFrame.Height());
    edit4->setMaximum(CropFrame.Height());
    Busy = wasBusy;
}

void TForm_crop::FormActivate(QObject*)
{
    // Opening work, once per showing: a window that closes over the dialog
    // activates it again and must not reload the file or move the band back.
    if (!FirstActivationOfShowing())
        return;
    ProcessMessages();
    if (!CurrentTask || !OpenPicture(PreviewFile)) {
        Close();
        return;
    }
    LimitEdges();
    CropRubberband->SetLocation(ClipToView(StoredBand(*CurrentTask), CropViewRect));
    edgesTyped_ = false;
    // The renders fill the edits: none of them may start with the focus.
    if (QWidget* focus = focusWidget(); focus == edit1 || focus == edit2 || focus == edit3 || focus == edit4)
        Image32->setFocus();
    StartPreview();
}

void TForm_crop::RenderCropPreview()
{
    if (CropRendering || CropFrame.Width() <= 0)
        return;
    CropRendering = true;
    ++RenderCount;
    if (edgesTyped_) {
        CropRegion = TypedEdges();
        ShowSize(CropRegion);
    } else {
        CropRegion = BandRegion();
        ShowEdges(CropRegion);
    }
    const TPictureRegion& r = CropRegion;
    TBitmap part(std::max(r.Width(), 1), std::max(r.Height(), 1));
    part.Draw(-r.Left, -r.Top, Image32->Bitmap());
    Image->Bitmap() = std::move(part);
    Image->Changed();
    CropRendering = false;
}

void TForm_crop::EdgeTyped(TSkinSpinEdit* edit, TCropEdge edge, TSkinSpinEdit* opposite)
{
    if (Busy)
        return;
    const int value = CropEdgeAfterGapRule(edge, edit->value(), opposite->value(), edit->maximum());
    if (value != edit->value()) {
        Busy = true;
        edit->setValue(value);
        Busy = false;
    }
    edgesTyped_ = true;
    CropRubberband->SetLocation(BandOfRegion(TypedEdges(), Scale));
    RenderUnlessPreviewing();
}

void TForm_crop::edit1Change(QObject*) { EdgeTyped(edit1, TCropEdge::Left, edit2); }
void TForm_crop::edit2Change(QObject*) { EdgeTyped(edit2, TCropEdge::Right, edit1); }
void TForm_crop::edit3Change(QObject*) { EdgeTyped(edit3, TCropEdge::Top, edit4); }
void TForm_crop::edit4Change(QObject*) { EdgeTyped(edit4, TCropEdge::Bottom, edit3); }

void TForm_crop::bsSkinButton14Click(QObject*)
{
    edgesTyped_ = false;
    PlaceBandOnView();
    RenderUnlessPreviewing();
}

void TForm_crop::Timer1Timer(QObject*)
{
    if (!CanTick())
        return;
    // The pictures go straight into the source view, which shows every new
    // one, not only those that get a render; CropFrame keeps the first.
    const bool pair = NextFramePair(Image32->Bitmap());
    Image32->Changed();
    if (pair)
        RenderCropPreview();
}

TPictureRegion TForm_crop::RegionNow() const { return edgesTyped_ ? TypedEdges() : BandRegion(); }

void TForm_crop::RubberbandChanged()
{
    edgesTyped_ = false;
    RenderUnlessPreviewing();
}

void TForm_crop::StoreEdges(TTree& task) const
{
    task.CropLeft = edit1->value();
    task.CropRight = edit2->value();
    task.CropTop = edit3->value();
    task.CropBottom = edit4->value();
}

void TForm_crop::Button_OKClick(QObject*)
{
    Timer1->stop();
    if (CurrentTask) {
        StoreRegion(*CurrentTask, CropRegion);
        StoreEdges(*CurrentTask);
        StoreView(*CurrentTask);
    }
    FormClose(this);
    SetModalResult(mrOk);
}

void TForm_crop::FormClose(QObject*) { CloseBand(); }

}  // namespace tessaro
