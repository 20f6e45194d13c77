/*
 * Builds the text of the unreadable-settings warning and registers a callback that shows it
 * through the ini store's notice hook. The callback can be reached from any thread. On the main
 * thread it shows the dialog at once; on any other thread it posts the dialog to the main thread.
 */
#include "app/startup/SettingsFileNotice.h"

#include <system_error>

#include "platform/core/IniFile.h"
#include "platform/core/MainThread.h"
#include "platform/ui/MessageService.h"

namespace tessaro {

std::string UnreadableSettingsFileText(const std::string& fileName, int error)
{
    // system_category().message turns the errno into the platform's own wording, which is placed
    // in the parentheses after the quoted file name.
    return "Can not read the settings file \"" + fileName + "\" (" + std::system_category().message(error) +
           ").\nThe program goes on with the default settings and leaves this file as it is. Please check that "
           "you may read and write it.";
}

void BindSettingsFileNotice()
{
    ResetIniUnreadableNotices();
    SetIniUnreadableNotice([](const std::string& fileName, int error) {
        const std::string text = UnreadableSettingsFileText(fileName, error);
        // The lambda holds its own copy of the text, so a call posted to the main thread still has
        // it after the notice has returned.
        auto show = [text] { MessageDlg(text, TMsgKind::mtWarning, TMsgButtons::mbOK); };
        if (IsMainThread())
            show();
        else
            PostToMainThread(show);
    });
}

}  // namespace tessaro
