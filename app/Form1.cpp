#include "app/Form1.h"

#include "rules/tasks/TaskGlobals.h"
#include "editing/pipeline/FrameEffects.h"
#include "media/converter/FFConverter.h"
#include "forms/Form_SavePro.h"
#include "forms/Form_seting.h"
#include "media/player/FFPlayer.h"
#include "media/sound/CompletionSound.h"
#include "media/probe/AVProbe.h"
#include "platform/ui/Application.h"

namespace tessaro {

TForm1::TForm1(QWidget* parent)
    : TForm1Layout(parent),
      FFConverter(std::make_unique<TFFConverter>()),
      FFPlayer(std::make_unique<TFFPlayer>())
{
    SystemTrayAvailable = [] { return QSystemTrayIcon::isSystemTrayAvailable(); };
    Form_seting_ = std::make_unique<TForm_seting>(this);
    Form_SavePro_ = std::make_unique<TForm_SavePro>(this);
    BindSettingsDialog();
    BindPlayer();
    CallHandler([this] { FormCreate(this); });
}

TForm1::~TForm1()
{
    CallHandler([this] { FormDestroy(this); });
    // The chime stops before the player, whose end may close SDL's audio.
    if (completionSound_)
        completionSound_->Stop();
    // The player goes first: its threads may still deliver into the panel.
    FFPlayer.reset();
    if (SharedProbe == probe_.get())
        SharedProbe = nullptr;
}

TTaskNode* TForm1::SelectedRoot() const
{
    TTaskNode* node = Tree1->FirstSelected();
    return node ? node->Root() : nullptr;
}

}  // namespace tessaro
