// The converter's entry: the application object, the skin, and the main window.
#include "app/Form1.h"
#include "engine/transcode/CustomFFmpeg.h"
#include "platform/ui/Application.h"
#include "platform/ui/PreviewWindowQt.h"
#include "platform/ui/Skin.h"

int main(int argc, char** argv)
{
    tessaro::TApplication app(argc, argv);
    tessaro::SetApplicationTitle("Tessaro");
    tessaro::ApplySkin(app);
    // Conversion jobs that ask for a preview window get a real one.
    tessaro::TCustomFFmpeg::SetPreviewWindowFactory(tessaro::MakeQtPreviewWindowFactory());
    tessaro::TForm1 window;
    if (!window.Created() || tessaro::ApplicationTerminated())
        return 1;
    window.show();
    return app.exec();
}
