// The preview player panel and snapshots.
#include "app/Form1.h"

#include "media/player/FFPlayer.h"

namespace tessaro {

void TForm1::BindPlayer()
{
    FFPlayer->OnFileOpen = [this](TCustomPlayer*, int64_t duration, int, int, int&, int&) {
        FFPlayerFileOpen(duration);
    };
    FFPlayer->OnPosition = [this](TCustomPlayer*, int64_t pts) { FFPlayerPosition(pts); };
    FFPlayer->OnState = [this](TCustomPlayer*, TPlayState state) { FFPlayerState(state); };
    Panel1->IsPlaying = [this] { return FFPlayer && FFPlayer->Playing(); };
    Panel1->OnSurfaceResized = [this](int w, int h) {
        if (FFPlayer)
            FFPlayer->HostWindowResized(w, h);
    };
    Panel1->OnSurfaceExposed = [this] {
        if (FFPlayer)
            FFPlayer->HostWindowExposed();
    };
    Panel1->OnSurfaceClosing = [this] {
        if (FFPlayer)
            FFPlayer->Stop(true);
    };
}

void TForm1::ZofButton_playClick(QObject* sender) {}
void TForm1::ZofButton_pauseClick(QObject* sender) {}
void TForm1::ZofButton_stopClick(QObject* sender) {}
void TForm1::ZofButton_shotClick(QObject* sender) {}
void TForm1::ZofButton_openClick(QObject* sender) {}
void TForm1::bsSkinSlider2Change(QObject* sender) {}
void TForm1::bsSkinSlider2MouseDown(QObject* sender, Qt::MouseButton button, Qt::KeyboardModifiers shift,
                                    int x, int y) {}
void TForm1::bsSkinSlider2MouseUp(QObject* sender, Qt::MouseButton button, Qt::KeyboardModifiers shift,
                                  int x, int y) {}
void TForm1::SOUND_VOLChange(QObject* sender) {}
void TForm1::SOUND_ONClick(QObject* sender) {}
void TForm1::SOUND_OFFClick(QObject* sender) {}
void TForm1::FFPlayerFileOpen(int64_t duration) {}
void TForm1::FFPlayerPosition(int64_t pts) {}
void TForm1::FFPlayerState(TPlayState state) {}

}  // namespace tessaro
