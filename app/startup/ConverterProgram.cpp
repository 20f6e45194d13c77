#include "app/startup/ConverterProgram.h"

#include <cstdlib>

#include <QPointer>

#include "app/Form1.h"
#include "app/startup/SessionEndSignals.h"
#include "app/startup/SettingsFileNotice.h"
#include "app/startup/StartupForms.h"
#include "engine/transcode/CustomFFmpeg.h"
#include "forms/LOGO_FLASH.h"
#include "platform/ui/Application.h"
#include "platform/ui/PreviewWindowQt.h"
#include "platform/ui/SingleInstance.h"
#include "platform/ui/Skin.h"
#include "platform/ui/WindowPlacement.h"

namespace tessaro {

int RunConverter(int argc, char** argv)
{
    // Before the application object: a second start needs no display.
    TSingleInstance instance(kInstanceName);
    if (instance.Start() != TInstanceStart::isFirst)
        return EXIT_SUCCESS;

    TApplication app(argc, argv);
    SetApplicationTitle("Tessaro");
    ApplySkin(app);
    // Conversion jobs that ask for a preview window get a real one.
    TCustomFFmpeg::SetPreviewWindowFactory(MakeQtPreviewWindowFactory());
    // The forms read the settings files as they are created.
    BindSettingsFileNotice();

    // A logout or Ctrl+C ends the program as its "Exit" does: a running
    // batch stops with its output finished.
    TSessionEndSignals sessionEnd;
    QPointer<QWidget> mainForm;
    bool endedBySignal = false;
    sessionEnd.OnSignal = [&](int) {
        endedBySignal = true;
        if (mainForm)
            static_cast<TForm1*>(mainForm.data())->EndOnSignal();
        else
            TerminateApplication();  // still starting: nothing to keep
    };

    TStartupFormSet forms;
    mainForm = forms.CreateAll();
    bool mainShown = false;
    // While the splash shows, a second start brings the splash forward.
    instance.OnRaise = [&] {
        if (LOGO_FLASH)
            BringToFront(*LOGO_FLASH);
        else if (mainForm && mainShown)
            static_cast<TForm1*>(mainForm.data())->BringForward();
    };
    instance.Serve();

    if (TLOGO_FLASH* splash = LOGO_FLASH) {
        CentreOnScreen(*splash);
        splash->ShowModal();
        forms.Free(splash);
    }
    // Qt ignores a quit asked for before its loop runs: a failed start-up
    // (its message already shown) ends here.
    if (ApplicationTerminated() || !mainForm)
        return endedBySignal ? EXIT_SUCCESS : EXIT_FAILURE;
    mainForm->show();
    mainShown = true;
    return app.exec();
}

}  // namespace tessaro
