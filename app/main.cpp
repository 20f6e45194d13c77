// The converter's entry: the application object, the skin, and the main window.
#include "app/PlaceholderMainWindow.h"
#include "platform/ui/Application.h"
#include "platform/ui/Skin.h"

int main(int argc, char** argv)
{
    tessaro::TApplication app(argc, argv);
    tessaro::SetApplicationTitle("Tessaro");
    tessaro::ApplySkin(app);
    tessaro::TPlaceholderMainWindow window;
    window.show();
    return app.exec();
}
