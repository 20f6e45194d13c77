/*
 * Builds the shared preview-player controls on whichever form calls the Create functions, and
 * switches their texts, values and enabled states for the player's events. The Create functions
 * must run before any Show function, because the Show functions use the control pointers without
 * checking them; ShowKnobTime is the one exception. Each control's event is forwarded to a virtual
 * handler through a lambda that captures the form's this.
 */
#include "forms/controls/PlayerControls.h"

#include "forms/controls/PlayBar.h"
#include "resources/ProgramPictures.h"
#include "rules/player/SeekArithmetic.h"
#include "rules/texts/TimeTexts.h"

namespace tessaro {
namespace {

// The text of the position and duration labels until a file opens; on stop the position label goes
// back to it.
const char* const kZeroTime = "00:00:00.000";

QString TimeText(int64_t t) { return QString::fromStdString(FormatTimeMs(t)); }

QLabel* AddLabel(QWidget* parent, const char* name, const QString& text, int x, int y, int w)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setGeometry(x, y, w, 18);
    return label;
}

// The design name is also the picture's key under buttons/main, and the button starts disabled.
// ShowFileOpened is what first enables play.
TZofButton* TransportButton(QWidget* parent, const char* name, const char* spoken, int x, int y)
{
    auto* button = new TZofButton(parent, name);
    button->setAccessibleName(spoken);
    button->SetPicture(ProgramPicture(QString("buttons/main/%1").arg(name)));
    button->move(x, y);
    button->setEnabled(false);
    return button;
}

TZofImage* SoundImage(QWidget* parent, const char* name, int x, int y)
{
    auto* image = new TZofImage(parent, name);
    image->SetPicture(ProgramPictureAt(ProgramPicture(QString("player/%1").arg(name)), image->devicePixelRatioF()));
    image->setGeometry(x, y, 18, 16);
    return image;
}

}  // namespace

void TPlayerControls::CreateSeekSlider(QWidget* parent, const QRect& at)
{
    bsSkinSlider2 = new TSkinSlider("bsSkinSlider2", parent);
    bsSkinSlider2->setOrientation(Qt::Horizontal);
    bsSkinSlider2->setGeometry(at);
    // The range equals the width in pixels, so one slider step is one pixel. For example, a slider
    // 400 wide has values 0 to 400, and ShowPosition scales the position into that range through
    // maximum().
    bsSkinSlider2->setRange(0, at.width());
    bsSkinSlider2->setEnabled(false);
    bsSkinSlider2->JumpsToClick = true;
    bsSkinSlider2->OnChange = [this](QObject* s) { bsSkinSlider2Change(s); };
    bsSkinSlider2->OnMouseDown = [this](QObject* s, Qt::MouseButton b, Qt::KeyboardModifiers m, int x, int y) {
        bsSkinSlider2MouseDown(s, b, m, x, y);
    };
    bsSkinSlider2->OnMouseUp = [this](QObject* s, Qt::MouseButton b, Qt::KeyboardModifiers m, int x, int y) {
        bsSkinSlider2MouseUp(s, b, m, x, y);
    };
    // The play bar is added last, as a child of the slider, so it draws over the slider's face.
    PLAY_BAR = AddPlayBar(bsSkinSlider2);
}

void TPlayerControls::CreateTimeLabels(QWidget* parent, int x, int y)
{
    Label8 = AddLabel(parent, "Label8", kZeroTime, x, y, 80);
    Label9 = AddLabel(parent, "Label9", "/", x + 82, y, 8);
    Label7 = AddLabel(parent, "Label7", kZeroTime, x + 92, y, 80);
}

void TPlayerControls::CreateTransportButtons(QWidget* parent, int x, int y)
{
    ZofButton_play = TransportButton(parent, "ZofButton_play", "Play", x, y);
    ZofButton_pause = TransportButton(parent, "ZofButton_pause", "Pause", x + 34, y);
    ZofButton_stop = TransportButton(parent, "ZofButton_stop", "Stop", x + 68, y);
    ZofButton_play->OnClick = [this](QObject* s) { ZofButton_playClick(s); };
    ZofButton_pause->OnClick = [this](QObject* s) { ZofButton_pauseClick(s); };
    ZofButton_stop->OnClick = [this](QObject* s) { ZofButton_stopClick(s); };
}

void TPlayerControls::CreateSoundControls(QWidget* parent, int x, int y)
{
    SOUND_ON = SoundImage(parent, "SOUND_ON", x, y);
    SOUND_ON->OnClick = [this](QObject* s) { SOUND_ONClick(s); };
    // SOUND_OFF sits at the same spot as SOUND_ON and is created after it, so when shown it covers
    // SOUND_ON. It starts hidden, which means sound is on.
    SOUND_OFF = SoundImage(parent, "SOUND_OFF", x, y);
    SOUND_OFF->OnClick = [this](QObject* s) { SOUND_OFFClick(s); };
    SOUND_OFF->hide();
    SOUND_VOL = new TSkinSlider("SOUND_VOL", parent);
    SOUND_VOL->setOrientation(Qt::Horizontal);
    SOUND_VOL->setGeometry(x + 22, y, 76, 16);
    // The volume runs from 0 to 128 and starts at 128, full volume. ShowFileOpened later sets it
    // to the player's value.
    SOUND_VOL->setRange(0, 128);
    SOUND_VOL->setValue(128);
    SOUND_VOL->OnChange = [this](QObject* s) { SOUND_VOLChange(s); };
}

// Only the width changes; the height stays the 6 pixels that AddPlayBar gave the bar.
void TPlayerControls::SetPlayBarWidth(int width) { PLAY_BAR->resize(width, PLAY_BAR->height()); }

void TPlayerControls::ShowFileOpened(int64_t duration_us, int volume)
{
    Label7->setText(TimeText(duration_us));
    SOUND_VOL->setValue(volume);
    SOUND_VOL->setEnabled(true);
    // A newly opened file shows no progress at all (width 0), while a stop leaves a 1-pixel
    // sliver.
    SetPlayBarWidth(0);
    bsSkinSlider2->setValue(0);
    bsSkinSlider2->setEnabled(true);
    ZofButton_play->setEnabled(true);
    ZofButton_pause->setEnabled(false);
    ZofButton_stop->setEnabled(false);
}

void TPlayerControls::ShowPlaying()
{
    ZofButton_play->setEnabled(false);
    ZofButton_pause->setEnabled(true);
    ZofButton_stop->setEnabled(true);
}

void TPlayerControls::ShowPaused()
{
    ZofButton_play->setEnabled(true);
    ZofButton_pause->setEnabled(false);
    ZofButton_stop->setEnabled(true);
}

void TPlayerControls::ShowStopped()
{
    ZofButton_play->setEnabled(true);
    ZofButton_pause->setEnabled(false);
    ZofButton_stop->setEnabled(false);
    Label8->setText(kZeroTime);
    bsSkinSlider2->setEnabled(false);
    bsSkinSlider2->setValue(0);
    SetPlayBarWidth(1);
}

void TPlayerControls::ShowMuted(bool muted)
{
    if (muted) {
        SOUND_OFF->show();
        // Raised as well, so it stays above SOUND_ON even if the stacking order has changed since
        // creation.
        SOUND_OFF->raise();
    } else {
        SOUND_OFF->hide();
    }
}

void TPlayerControls::ShowKnobTime(int64_t time_us)
{
    // This is the only Show function that checks its label. It is reached through the seek drag's
    // knob callback, which a constructor sets up before the labels need to exist.
    if (Label8)
        Label8->setText(TimeText(time_us));
}

void TPlayerControls::ShowPosition(int64_t pts_us, int64_t duration_us, bool sliderFollows, bool labelFollows)
{
    // Callers clear these flags while the knob is held or a seek is running, so the player's
    // position events do not move the label or the knob under the user.
    if (labelFollows)
        Label8->setText(TimeText(pts_us));
    if (sliderFollows)
        bsSkinSlider2->setValue(SliderValueForPosition(bsSkinSlider2->maximum(), pts_us, duration_us));
}

}  // namespace tessaro
