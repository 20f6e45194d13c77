// The download window's handlers: every file of the update goes to a part
// beside its target; only when all have arrived and every program among them
// carries the publisher's signature are they installed, all or nothing, and
// the updater takes over. Any other way out deletes the parts.
#include <QCoreApplication>
#include <QFileInfo>

#include <cmath>
#include <ctime>
#include <memory>

#include "forms/Form_Update.h"
#include "platform/core/IniFile.h"
#include "platform/core/MainThread.h"
#include "platform/ui/Application.h"
#include "platform/ui/MessageService.h"
#include "platform/ui/ModalResult.h"
#include "platform/core/ProgramFolder.h"
#include "platform/ui/ShellService.h"
#include "rules/update/HttpClient.h"
#include "rules/update/InstallUpdate.h"
#include "rules/update/UpdateFiles.h"
#include "rules/update/UpdateRules.h"
#include "rules/update/UpdateSettings.h"
#include "rules/update/UpdateSignature.h"

namespace tessaro {
namespace {

std::string ProgramFileName() { return QFileInfo(QCoreApplication::applicationFilePath()).fileName().toStdString(); }

std::string TodayText()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[16];
    std::strftime(text, sizeof text, "%Y-%m-%d", &local);
    return text;
}

bool SignatureHolds(const std::string& url, const TUpdatePart& part)
{
    if (!part.BecomesProgram())
        return true;
    std::string data;
    const std::optional<std::string> signature = DownloadToMemory(url + ".sig", kSignatureLimit);
    return signature && part.ReadAll(data) && VerifySignature(data, *signature, UpdateSettings().PublicKeyPem);
}

// The part that downloads URL into the folder its line names; null when the
// target would leave the program folder or cannot be written.
std::unique_ptr<TUpdatePart> PartFor(const std::string& url, const std::string& folderLine)
{
    const std::optional<std::string> folder = FolderOfLine(folderLine);
    const std::optional<std::string> name = FileNameOfUrl(url);
    if (!folder || !name)
        return nullptr;
    return TUpdatePart::Create(ProgramFolder(), *folder, *name);
}

// Every program among the parts must carry the publisher's signature; then
// the files and the updater's list, or nothing at all. Null when installed,
// else the message to show.
const char* InstallParts(const std::vector<std::string>& urls, std::vector<std::unique_ptr<TUpdatePart>>& parts)
{
    for (size_t i = 0; i < parts.size(); ++i)
        if (!SignatureHolds(urls[i], *parts[i]))
            return kUpdateDownloadErrorText;
    if (!InstallUpdate(ProgramFolder(), ProgramFileName(), parts))
        return kUpdateDownloadErrorText;
    return nullptr;
}

}  // namespace

void TForm_Update::FormCreate(QObject*)
{
    UpdateUrls.clear();
    UpdateFolders.clear();
}

void TForm_Update::FormDestroy(QObject*)
{
    UpdateUrls.clear();
    UpdateFolders.clear();
}

void TForm_Update::FormShow(QObject*)
{
    Label1->setText(QString("[1/%1]").arg(UpdateUrls.size()));
    GaugeMaximum = GaugeValue = 0;
    ShowGauge();
    ProcessMessages();
    Timer1->start();
}

void TForm_Update::Timer1Timer(QObject*)
{
    Timer1->stop();
    Button_OKClick(Button_OK);
}

void TForm_Update::ShowGauge()
{
    const double share = GaugeMaximum > 0 ? static_cast<double>(GaugeValue) / static_cast<double>(GaugeMaximum) : 0;
    Gauge1->setValue(static_cast<int>(std::nearbyint(share * 1000)));
    Gauge1->setFormat(QString("%1 %").arg(static_cast<long long>(std::nearbyint(share * 100))));
}

void TForm_Update::Button_OKClick(QObject*)
{
    Button_OK->setEnabled(false);
    UpdateCancelled = false;
    downloading_ = true;
    // Until they are installed, the parts are deleted on every way out.
    std::vector<std::unique_ptr<TUpdatePart>> parts;
    const char* failure = nullptr;
    const size_t count = UpdateUrls.size();
    for (size_t i = 0; i < count && !failure && !UpdateCancelled; ++i)
        failure = DownloadPart(i, count, parts);
    if (!failure && !UpdateCancelled)
        failure = InstallParts(UpdateUrls, parts);
    parts.clear();
    downloading_ = false;
    if (failure) {
        MessageDlg(failure, TMsgKind::mtError, TMsgButtons::mbOK);
        Close();
    } else if (!UpdateCancelled) {
        HandOverToUpdater();
    }
}

const char* TForm_Update::DownloadPart(size_t index, size_t count, std::vector<std::unique_ptr<TUpdatePart>>& parts)
{
    const std::string& url = UpdateUrls[index];
    const int64_t size = GetRemoteFileSize(url);
    if (size < 0)
        return kUpdateNetworkText;
    GaugeMaximum = size;
    GaugeValue = 0;
    ShowGauge();
    Label1->setText(QString("[%1/%2]").arg(index + 1).arg(count));
    ProcessMessages();
    if (UpdateCancelled)
        return nullptr;

    std::unique_ptr<TUpdatePart> part = PartFor(url, index < UpdateFolders.size() ? UpdateFolders[index] : "");
    if (!part)
        return kUpdateDownloadErrorText;
    const bool arrived = DownloadFile(url, *part);
    parts.push_back(std::move(part));
    return arrived || UpdateCancelled ? nullptr : kUpdateDownloadErrorText;
}

void TForm_Update::HandOverToUpdater()
{
    Gauge1->setFormat("100 %");
    MessageDlg(kUpdateFinishedText, TMsgKind::mtInformation, TMsgButtons::mbOK);
    TIniFile setup(ProgramFolder() + "Setup.ini");
    setup.WriteInteger("Setup", "Date_count", 0);
    setup.WriteString("Setup", "Date", TodayText());
    // Without the updater the converter stays: the user can still run it by hand.
    if (!ShellStartProgram(ProgramFolder() + "Upgrade")) {
        MessageDlg(kUpgradeNotStartedText, TMsgKind::mtError, TMsgButtons::mbOK);
        Close();
        return;
    }
    TerminateApplication();
    Close();
}

bool TForm_Update::DownloadFile(const std::string& url, TUpdatePart& target)
{
    bool broken = false;
    const THttpResult result = HttpGetChunks(url, [&](const char* data, size_t size) {
        // Never more than the announced length: an endless answer would fill the disk.
        if (static_cast<int64_t>(size) > GaugeMaximum - target.Size()) {
            broken = true;
            return false;
        }
        if (!target.Write(data, size)) {
            broken = true;
            return false;
        }
        GaugeValue += static_cast<int64_t>(size);
        ShowGauge();
        ProcessMessages();
        return !UpdateCancelled;
    });
    if (UpdateCancelled)
        return true;
    return result == THttpResult::hrDone && !broken && target.Size() == GaugeMaximum;
}

void TForm_Update::bsSkinButton2Click(QObject*)
{
    if (GaugeValue <= 0 ||
        MessageDlg(kUpdateCancelQuestion, TMsgKind::mtWarning, TMsgButtons::mbOKCancel) == mrOk) {
        UpdateCancelled = true;
        Close();
    }
}

void TForm_Update::FormCloseQuery(QObject*, bool& canClose)
{
    // The close button and Esc cancel like the Cancel button does.
    if (downloading_ && !UpdateCancelled) {
        canClose = false;
        bsSkinButton2Click(bsSkinButton2);
    }
}

void TForm_Update::FormClose(QObject*) { Button_OK->setEnabled(true); }

}  // namespace tessaro
