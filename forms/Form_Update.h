// The download window: counts the files of the update, shows the progress
// of the current one and lets the user cancel. Its download runs on the main
// thread and lets messages run after each chunk.
#pragma once

#include <QLabel>
#include <QTimer>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/Form.h"
#include "platform/ui/SkinControls.h"

namespace tessaro {

class TUpdatePart;

inline constexpr char kUpdateNetworkText[] = "Can not updating, please check your network connection!";
inline constexpr char kUpdateDownloadErrorText[] = "Downloading error! Please try again later.";
inline constexpr char kUpdateFinishedText[] = "Downloading finished, the software will restart to complete update.";
inline constexpr char kUpdateCancelQuestion[] = "In updating process, are you sure to exit?";
inline constexpr char kUpgradeNotStartedText[] =
    "Can not start the updater, please run Upgrade in the program folder to finish the update.";

class TForm_Update : public TForm {
public:
    explicit TForm_Update(QWidget* parent = nullptr);
    ~TForm_Update() override;

    QLabel* Label6;  // "Updating ..."
    QLabel* Label1;  // the counter, "[i/n]"
    TSkinGauge* Gauge1;
    TSkinButton* bsSkinButton2;  // "Cancel"
    TSkinButton* Button_OK;      // "Download Now", hidden
    QTimer* Timer1;

    // Filled by the check: URL i goes into folder line i.
    std::vector<std::string> UpdateUrls;
    std::vector<std::string> UpdateFolders;
    bool UpdateCancelled = false;
    // The gauge's figures for the current file (sizes beyond the bar's range).
    int64_t GaugeMaximum = 0;
    int64_t GaugeValue = 0;

    void FormCreate(QObject* sender);
    void FormDestroy(QObject* sender);
    void FormShow(QObject* sender);
    void FormClose(QObject* sender);
    void FormCloseQuery(QObject* sender, bool& canClose);
    void Timer1Timer(QObject* sender);
    void Button_OKClick(QObject* sender);
    void bsSkinButton2Click(QObject* sender);
    bool DownloadFile(const std::string& url, TUpdatePart& target);

private:
    void CreateComponents();
    void ShowGauge();
    // The steps of the download: file Index of Count into Parts (null when it
    // arrived or the user cancelled, else the message to show), and the end
    // of a good update.
    const char* DownloadPart(size_t index, size_t count, std::vector<std::unique_ptr<TUpdatePart>>& parts);
    void HandOverToUpdater();
    bool downloading_ = false;
};

// Created at start-up with the other forms; lives until the program ends.
extern TForm_Update* Form_Update;

}  // namespace tessaro
