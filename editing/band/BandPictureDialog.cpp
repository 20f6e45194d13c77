/*
 * Shared base of the band-picture dialogs, linking a probe on the task's file, a rubberband layer
 * on the source view and the preview timer. FormCreate builds the layer with its grab and drag
 * callbacks and loads the probe. OpenPicture then fills Frame and Scale, which the band math and
 * the Store methods use. A grab records a movable region in moveFrom_, and each drag rebuilds the
 * band from it and records the result in moved_. BandRegion prefers that result while the band
 * still lies exactly there.
 */
#include "editing/band/BandPictureDialog.h"

#include "media/probe/AVProbe.h"
#include "platform/core/ProgramFolder.h"
#include "platform/ui/Application.h"
#include "platform/ui/MessageService.h"
#include "rules/profiles/SharedTexts.h"
#include "rules/tasks/TTree.h"

namespace tessaro {

TBandPictureDialog::TBandPictureDialog(TBandPictureLayout* form) : form_(*form) {}

TBandPictureDialog::~TBandPictureDialog() = default;

void TBandPictureDialog::FormCreate(QObject*)
{
    Rubberband = std::make_unique<TRubberbandLayer>(
        *form_.Image32, [this] { BandDragged(); }, [this] { BandGrabbed(); });
    Probe = std::make_unique<TAVProbe>();
    // A program that is ending has already said that the libraries are missing.
    if (!ApplicationTerminated() && !Probe->AVLibLoaded() && !Probe->LoadAVLib(ProgramFolder() + "LibAV"))
        MessageDlg(kRequiredFilesMissingText, TMsgKind::mtWarning, TMsgButtons::mbOK);
}

void TBandPictureDialog::FormDestroy(QObject*)
{
    form_.Timer1->stop();
    Probe.reset();
}

bool TBandPictureDialog::OpenPicture(const std::string& file)
{
    // A new file drops any move state left from the previous picture.
    moveFrom_.reset();
    moved_.reset();
    if (!Probe || !Probe->LoadFile(file) || Probe->VideoStreamCount() <= 0)
        return false;
    Probe->DecodeNextFrame(-1);
    Probe->AssignPictureTo(Frame);
    if (!Probe->DecodeNextFrame(-1))
        return false;
    form_.Image32->Bitmap() = Frame;
    form_.Image32->Changed();
    form_.Image->Bitmap() = Frame;
    form_.Image->Changed();
    Scale = ScaleOf(form_.Image32->ViewRect(), Frame.Width(), Frame.Height());
    return true;
}

bool TBandPictureDialog::NextFramePair(TBitmap& into)
{
    // Decodes one picture, copies it out, then decodes the next; only that second decode's success
    // is reported.
    Probe->DecodeNextFrame(-1);
    Probe->AssignPictureTo(into);
    if (Probe->DecodeNextFrame(-1))
        return true;
    // At the end the file plays again from its start; a file that yields no
    // picture even then ends the tick instead of trying for ever.
    if (Probe->EndOfStream() && Probe->Seek(0, 0))
        Probe->DecodeNextFrame(-1);
    return false;
}

void TBandPictureDialog::StartPreview()
{
    if (form_.PREVIEW_CHECK->isChecked()) {
        form_.Timer1->start();
    } else {
        form_.Timer1->stop();
        RenderPreview();
    }
}

void TBandPictureDialog::FollowPreviewCheck()
{
    if (form_.PREVIEW_CHECK->isChecked())
        form_.Timer1->start();
    else
        form_.Timer1->stop();
}

void TBandPictureDialog::RenderUnlessPreviewing()
{
    if (!form_.Timer1->isActive())
        RenderPreview();
}

void TBandPictureDialog::CloseBand()
{
    form_.Timer1->stop();
    if (Probe)
        Probe->CloseFile();
}

namespace {

bool SameRect(const TFloatRect& a, const TFloatRect& b)
{
    // Exact comparison: the band counts as unchanged only when it lies precisely where the last
    // move put it.
    return a.Left == b.Left && a.Top == b.Top && a.Right == b.Right && a.Bottom == b.Bottom;
}

}  // namespace

void TBandPictureDialog::BandGrabbed()
{
    const TPictureRegion now = RegionNow();
    // A region that cannot move whole leaves moveFrom_ empty, so drags fall back to the band's own
    // region.
    if (MovableRegion(now, Frame.Width(), Frame.Height()))
        moveFrom_ = now;
    else
        moveFrom_.reset();
}

void TBandPictureDialog::BandDragged()
{
    // Each edge rounded apart would change the size by the view's scale. The
    // band lies over the moved region, also when it reached past the picture.
    if (Rubberband->Moving() && moveFrom_) {
        // Built from where the move started plus the drag offsets, not from the band's current
        // place, so each step keeps the region's size.
        const TPictureRegion region =
            MovedRegion(*moveFrom_, Rubberband->DragX(), Rubberband->DragY(), Scale, Frame.Width(), Frame.Height());
        const TFloatRect band = BandOfRegion(region, Scale);
        Rubberband->SetLocation(band);
        moved_ = TMovedBand{band, region};
    } else {
        moved_.reset();
    }
    // Called on every drag, whether the band was moved or not.
    RubberbandChanged();
}

TPictureRegion TBandPictureDialog::BandRegion() const
{
    if (moved_ && SameRect(moved_->Band, Rubberband->Location()))
        return moved_->Region;
    // Otherwise the region is derived from the band's location and Scale.
    return RegionOfBand(Rubberband->Location(), Scale);
}

TRect TBandPictureDialog::WholeView() const { return {0, 0, form_.Image32->width(), form_.Image32->height()}; }

TRect TBandPictureDialog::StoredBand(TTree& task) const { return StartBand(BandOf(task), WholeView()); }

void TBandPictureDialog::StoreView(TTree& task) const { StoreBandView(BandOf(task), Rubberband->Location()); }

void TBandPictureDialog::StoreRegion(TTree& task, const TPictureRegion& region) const
{
    StoreBandRegion(BandOf(task), Scale, region);
}

}  // namespace tessaro
