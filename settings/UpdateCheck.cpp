// "Update Now": asks the update server for "up.txt", tells the user the news
// and hands a file list to the download window.
#include <QApplication>
#include <QCursor>

#include "forms/Form_About.h"
#include "forms/Form_Preferences.h"
#include "forms/Form_Update.h"
#include "platform/ui/MessageService.h"
#include "platform/ui/ModalResult.h"
#include "platform/ui/ShellService.h"
#include "rules/update/HttpClient.h"
#include "rules/update/UpdateRules.h"
#include "rules/update/UpdateSettings.h"

namespace tessaro {
namespace {

// The button and the cursor come back on every way out.
class TBusyCheck {
public:
    explicit TBusyCheck(TSkinButton* button) : button_(button)
    {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        button_->setEnabled(false);
    }
    ~TBusyCheck() { Finish(); }
    void Finish()
    {
        if (done_)
            return;
        done_ = true;
        button_->setEnabled(true);
        QApplication::restoreOverrideCursor();
    }

private:
    TSkinButton* button_;
    bool done_ = false;
};

}  // namespace

void TForm_Preferences::Button_nowClick(QObject*)
{
    TBusyCheck busy(Button_now);
    std::optional<std::string> text = DownloadToMemory(UpdateDescriptionUrl(), kUpdateListLimit);
    if (!text) {
        // A scheduled check at start-up stays silent.
        if (isVisible())
            MessageDlg(kUpdateNetworkText, TMsgKind::mtError, TMsgButtons::mbOK);
        return;
    }
    try {
        const TUpdateNews news = ParseUpdateNews(std::move(*text));
        text.reset();
        if (!(news.Version > ReadVersionNumber(CurrentVersionText()))) {
            if (isVisible())
                MessageDlg("No updates available now!", TMsgKind::mtInformation, TMsgButtons::mbOK);
            return;
        }
        if (!news.HasDownload)
            return;
        if (MessageDlg(news.Message, TMsgKind::mtInformation, TMsgButtons::mbOKCancel) != mrOk)
            return;
        if (news.HasLink) {
            // The news is not signed: only a web page is opened, never a file or a program.
            if (IsWebAddress(news.Link))
                ShellOpen(news.Link);
            return;
        }
        if (!Form_Update)
            return;
        Form_Update->UpdateUrls.clear();
        Form_Update->UpdateFolders.clear();
        for (const TUpdateFile& file : news.Files) {
            Form_Update->UpdateUrls.push_back(file.Url);
            Form_Update->UpdateFolders.push_back(file.FolderLine);
        }
    } catch (const std::exception&) {
        MessageDlg("Server is unavailable, please try again later!", TMsgKind::mtWarning, TMsgButtons::mbOK);
        return;
    }
    busy.Finish();
    Form_Update->ShowModal();
}

}  // namespace tessaro
