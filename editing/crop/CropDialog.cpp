// The crop dialog's handlers: activation from the task record, the band and
// the four typed edges, the preview render and its timer, and closing. The
// edits hold the crop in picture pixels: a typed edge is kept as typed and
// the band follows it at the view's scale. A render never writes into an edit
// the user is typing in.
#include <algorithm>

#include "rules/profiles/SharedTexts.h"
#include "rules/tasks/TTree.h"
#include "rules/tasks/TaskGlobals.h"
#include "forms/Form_crop.h"
#include "media/probe/AVProbe.h"
#include "platform/core/MainThread.h"
#include "platform/ui/Application.h"
#include "platform/ui/MessageService.h"
#include "platform/ui/ModalResult.h"
#include "platform/core/ProgramFolder.h"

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

void TForm_crop::FormCreate(QObject*)
{
    CropRubberband = std::make_unique<TRubberbandLayer>(*Image32, [this] { RubberbandChanged(); });
    CropProbe = std::make_unique<TAVProbe>();
    // A program that is ending has already said that the libraries are missing.
    if (!ApplicationTerminated() && !CropProbe->AVLibLoaded() && !CropProbe->LoadAVLib(ProgramFolder() + "LibAV"))
        MessageDlg(kRequiredFilesMissingText, TMsgKind::mtWarning, TMsgButtons::mbOK);
}

void TForm_crop::FormDestroy(QObject*)
{
    Timer1->stop();
    CropProbe.reset();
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
    edit_x->setValue(r.Width());
    edit_y->setValue(r.Height());
    Busy = wasBusy;
}

void TForm_crop::PlaceBandOnView()
{
    const TRect whole{0, 0, Image32->width(), Image32->height()};
    CropRubberband->SetLocation(ClipToView(whole, CropViewRect));
}

void TForm_crop::FormActivate(QObject*)
{
    ProcessMessages();
    if (!CurrentTask || !CropProbe || !CropProbe->LoadFile(PreviewFile) || CropProbe->VideoStreamCount() <= 0) {
        Close();
        return;
    }
    const TTree& task = *CurrentTask;
    CropProbe->DecodeNextFrame(-1);
    CropProbe->AssignPictureTo(CropFrame);
    if (!CropProbe->DecodeNextFrame(-1)) {
        Close();
        return;
    }
    Image32->Bitmap() = CropFrame;
    Image32->Changed();
    Image->Bitmap() = CropFrame;
    Image->Changed();
    const TBandScale scale = ScaleOf(Image32->ViewRect(), CropFrame.Width(), CropFrame.Height());
    CropViewRect = scale.View;
    CropRatioX = scale.RatioX;
    CropRatioY = scale.RatioY;

    const bool wasBusy = Busy;
    Busy = true;
    edit1->setMaximum(CropFrame.Width());
    edit2->setMaximum(CropFrame.Width());
    edit3->setMaximum(CropFrame.Height());
    edit4->setMaximum(CropFrame.Height());
    Busy = wasBusy;

    TRect start{0, 0, Image32->width(), Image32->height()};
    if (task.CropFrameLeft != task.CropFrameRight && task.CropFrameTop != task.CropFrameBottom)
        start = {task.CropViewLeft, task.CropViewTop, task.CropViewRight, task.CropViewBottom};
    CropRubberband->SetLocation(ClipToView(start, CropViewRect));
    edgesTyped_ = false;
    // The renders fill the edits: none of them may start with the focus.
    if (QWidget* focus = focusWidget(); focus == edit1 || focus == edit2 || focus == edit3 || focus == edit4)
        Image32->setFocus();

    if (PREVIEW_CHECK->isChecked()) {
        Timer1->start();
    } else {
        Timer1->stop();
        RenderCropPreview();
    }
}

void TForm_crop::RenderCropPreview()
{
    if (CropRendering || CropFrame.Width() <= 0)
        return;
    CropRendering = true;
    ++RenderCount;
    if (edgesTyped_) {
        CropRegion = TypedEdges();
        const bool wasBusy = Busy;
        Busy = true;
        edit_x->setValue(CropRegion.Width());
        edit_y->setValue(CropRegion.Height());
        Busy = wasBusy;
    } else {
        CropRegion = RegionOfBand(CropRubberband->Location(), BandScale());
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
    CropRubberband->SetLocation(BandOfRegion(TypedEdges(), BandScale()));
    if (!Timer1->isActive())
        RenderCropPreview();
}

void TForm_crop::edit1Change(QObject*) { EdgeTyped(edit1, TCropEdge::Left, edit2); }
void TForm_crop::edit2Change(QObject*) { EdgeTyped(edit2, TCropEdge::Right, edit1); }
void TForm_crop::edit3Change(QObject*) { EdgeTyped(edit3, TCropEdge::Top, edit4); }
void TForm_crop::edit4Change(QObject*) { EdgeTyped(edit4, TCropEdge::Bottom, edit3); }

void TForm_crop::bsSkinButton14Click(QObject*)
{
    edgesTyped_ = false;
    PlaceBandOnView();
    if (!Timer1->isActive())
        RenderCropPreview();
}

void TForm_crop::PREVIEW_CHECKClick(QObject*)
{
    if (PREVIEW_CHECK->isChecked())
        Timer1->start();
    else
        Timer1->stop();
}

void TForm_crop::Timer1Timer(QObject*)
{
    if (CropRendering || !CropProbe)
        return;
    CropProbe->DecodeNextFrame(-1);
    CropProbe->AssignPictureTo(Image32->Bitmap());
    // The source view shows every new picture, not only the cropped result.
    Image32->Changed();
    if (CropProbe->DecodeNextFrame(-1)) {
        RenderCropPreview();
        return;
    }
    // At the end the file plays again from its start; a file that yields no
    // picture even then ends the tick instead of trying for ever.
    if (CropProbe->EndOfStream() && CropProbe->Seek(0, 0))
        CropProbe->DecodeNextFrame(-1);
}

void TForm_crop::RubberbandChanged()
{
    edgesTyped_ = false;
    if (!Timer1->isActive())
        RenderCropPreview();
}

void TForm_crop::Button_OKClick(QObject*)
{
    Timer1->stop();
    if (CurrentTask) {
        TTree& task = *CurrentTask;
        task.CropScaleX = CropRatioX;
        task.CropScaleY = CropRatioY;
        task.CropFrameLeft = CropRegion.Left;
        task.CropFrameTop = CropRegion.Top;
        task.CropFrameRight = CropRegion.Right;
        task.CropFrameBottom = CropRegion.Bottom;
        task.CropLeft = edit1->value();
        task.CropRight = edit2->value();
        task.CropTop = edit3->value();
        task.CropBottom = edit4->value();
        const TRect band = RoundBand(CropRubberband->Location());
        task.CropViewLeft = band.Left;
        task.CropViewTop = band.Top;
        task.CropViewRight = band.Right;
        task.CropViewBottom = band.Bottom;
    }
    FormClose(this);
    SetModalResult(mrOk);
}

void TForm_crop::button_cancelClick(QObject*) { Close(); }

void TForm_crop::FormClose(QObject*)
{
    Timer1->stop();
    if (CropProbe)
        CropProbe->CloseFile();
}

}  // namespace tessaro
