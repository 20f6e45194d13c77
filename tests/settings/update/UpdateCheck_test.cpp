// The update check and the download window against a server of the test's
// own on 127.0.0.1, with a signing key made for the run.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFileInfo>

#include <cerrno>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <unistd.h>

#include "forms/Form_About.h"
#include "forms/Form_Preferences.h"
#include "forms/Form_Update.h"
#include "platform/core/IniFile.h"
#include "platform/ui/Application.h"
#include "platform/core/ProgramFolder.h"
#include "platform/ui/UiScript.h"
#include "settings/support/LocalHttpServer.h"
#include "settings/support/TestKeys.h"
#include "rules/update/HttpClient.h"
#include "rules/update/UpdateFiles.h"
#include "rules/update/UpdateSettings.h"
#include "support/ScratchProgramFolder.h"

namespace tessaro {
namespace {

namespace fs = std::filesystem;
using test::THttpRoute;

// Path of the version description under the base URL that SetUp gives the update settings.
const std::string kUpTxt = "/update/tessaro/up.txt";
// Body served as the new program file; tests compare it byte for byte after an update.
const std::string kProgram = std::string("\x7f" "ELF", 4) + " new converter";

std::string ReadFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string Today()
{
    // Local date as YYYY-MM-DD, compared with the Date key that a finished update writes.
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[16];
    std::strftime(text, sizeof text, "%Y-%m-%d", &local);
    return text;
}

class UpdateCheckTest : public ::testing::Test {
public:
    void SetUp() override
    {
        // The program folder with a folder outside it beside it.
        programFolder_ = std::make_unique<test::TScratchProgramFolder>(
            "update", test::TProgramFolderParts{
                          .Libraries = false, .Catalogue = false, .WorkFolders = false, .Within = "program"});
        dir_ = programFolder_->Root();
        fs::create_directories(dir_ / "program" / "data");
        fs::create_directories(dir_ / "outside");
        folder_ = programFolder_->Path();
        // The global update settings are saved here and restored in TearDown. Meanwhile they point
        // at this test's server and public key.
        savedSettings_ = UpdateSettings();
        UpdateSettings() = {server.Url(""), keys.PublicKeyPem()};
        preferences = std::make_unique<TForm_Preferences>();
        about = std::make_unique<TForm_About>();
        update = std::make_unique<TForm_Update>();
        // The global form pointers are set to this test's forms so code that reaches them through
        // the globals finds these instances.
        Form_About = about.get();
        Form_Update = update.get();
    }
    void TearDown() override
    {
        // The globals are cleared before the forms they point at are destroyed.
        Form_About = nullptr;
        Form_Update = nullptr;
        update.reset();
        about.reset();
        preferences.reset();
        UpdateSettings() = savedSettings_;
        programFolder_.reset();
        // Clears the terminated flag that a finished update sets, so the next test starts without
        // it.
        ResetApplicationTerminated();
    }

    void Publish(const std::string& text) { server.Serve(kUpTxt, text); }
    // A file on the server, signed with the test key when asked.
    std::string File(const std::string& path, const std::string& body, bool sign = false)
    {
        // The signature, when asked for, is served beside the file with ".sig" appended. The
        // returned full URL is what a description lists.
        server.Serve(path, body);
        if (sign)
            server.Serve(path + ".sig", keys.Sign(body));
        return server.Url(path);
    }
    std::string TwoFiles(const std::string& first, const std::string& second)
    {
        // A description offering version 4.1 with two files: the first goes into \data and the
        // second into the program folder itself. For example, TwoFiles("u1", "u2") gives
        // "4.1\nVersion 4.1 is out.\n<download>\nu1\nfolder: \\data\nu2\nfolder: \n<end>\n".
        return "4.1\nVersion 4.1 is out.\n<download>\n" + first + "\nfolder: \\data\n" + second +
               "\nfolder: \n<end>\n";
    }
    // "Update Now" with the dialog showing, or the schedule's check without it.
    void Check(bool showing = true)
    {
        if (showing) {
            preferences->show();
            preferences->Button_now->click();
        } else {
            // As the main window's schedule runs it.
            preferences->hide();
            // The hidden path calls the click handler directly with Button_now as sender; it must
            // be set.
            ASSERT_TRUE(preferences->Button_now->OnClick);
            preferences->Button_now->OnClick(preferences->Button_now);
        }
    }
    // The download runs when the window shows; counters are read as chunks arrive.
    void DownloadOnShow()
    {
        // Each gauge change records the label if it differs from the last one recorded, so a
        // two-file download leaves {"[1/2]", "[2/2]"}.
        QObject::connect(update->Gauge1, &QProgressBar::valueChanged, update.get(), [this] {
            const std::string label = update->Label1->text().toStdString();
            if (counters.empty() || counters.back() != label)
                counters.push_back(label);
        });
        script.OnModal("Form_Update", [](TForm& f) {
            auto& u = static_cast<TForm_Update&>(f);
            // Calling the timer handler inside the modal handler starts the download while the
            // window is shown.
            u.Timer1Timer(u.Timer1);
            return mrNone;
        });
    }
    fs::path Program(const std::string& name) const { return dir_ / "program" / name; }
    bool NoPartsLeft() const
    {
        // A ".part" file anywhere under the root means a partial download was left behind.
        for (const auto& entry : fs::recursive_directory_iterator(dir_))
            if (entry.path().extension() == ".part")
                return false;
        return true;
    }
    std::string Key(const std::string& key) const
    {
        return TIniFile(folder_ + "Setup.ini").ReadString("Setup", key, "<absent>");
    }
    bool UpgradeStarted() const
    {
        // The updater counts as started only if the shell was asked to start folder_ + "Upgrade".
        for (const TShellRequest& r : script.ShellRequests())
            if (r.Action == TShellAction::saStartProgram && r.Target == folder_ + "Upgrade")
                return true;
        return false;
    }

    test::TLocalHttpServer server;
    test::TTestKeys keys;
    TUiScript script;
    std::unique_ptr<TForm_Preferences> preferences;
    std::unique_ptr<TForm_About> about;
    std::unique_ptr<TForm_Update> update;
    std::vector<std::string> counters;
    fs::path dir_;
    std::string folder_;

private:
    std::unique_ptr<test::TScratchProgramFolder> programFolder_;
    TUpdateSettings savedSettings_;
};

TEST_F(UpdateCheckTest, SameVersionTellsOnlyFromTheButton)
{
    // Version "4" is the current one, so nothing is new.
    Publish("4\nNothing new.\n<download>\n<end>\n");
    script.ExpectMessage("No updates available now!", mrOk, TMsgKind::mtInformation);
    Check(true);
    EXPECT_EQ(script.PendingMessages(), 0u);
    // The schedule's check tells nothing, so only the button's message was shown.
    Check(false);
    EXPECT_EQ(script.Messages().size(), 1u);
    EXPECT_TRUE(preferences->Button_now->isEnabled());
}

TEST_F(UpdateCheckTest, TheAboutBoxVersionIsTheCurrentVersion)
{
    Publish("4.1\nNews\n<download>\n<end>\n");
    // 4.1 against "4": the news shows (and is cancelled here).
    script.ExpectMessage("News\n", mrCancel, TMsgKind::mtInformation);
    Check();
    // The About box's version is what the published one is compared against; setting it to 4.1
    // makes 4.1 no longer new.
    about->ver->setText("4.1");
    script.ExpectMessage("No updates available now!");
    Check();
    EXPECT_EQ(script.PendingMessages(), 0u);
    EXPECT_TRUE(script.ModalForms().empty());
}

TEST_F(UpdateCheckTest, NumbersThatAreNoVersionsOfferNothing)
{
    // Each of these is accepted by common number parsers, yet none may count as a version above 4:
    // no download window opens and no file arrives.
    for (const char* version : {"inf", "nan", "1e1", "+5", "Infinity"}) {
        Publish(std::string(version) + "\nNews\n<download>\n" + File("/one.dat", "one") + "\nfolder: \n<end>\n");
        script.ExpectMessage("No updates available now!", mrOk, TMsgKind::mtInformation);
        Check();
        EXPECT_EQ(script.PendingMessages(), 0u) << version;
    }
    EXPECT_TRUE(script.ModalForms().empty());
    EXPECT_FALSE(fs::exists(Program("one.dat")));
}

TEST_F(UpdateCheckTest, AHugeDescriptionEndsAtItsLimit)
{
    THttpRoute huge{200, "4.1\nNews\n"};
    // 1 GiB is announced and filler keeps coming, so the description can only end at the client's
    // own limit.
    huge.Length = int64_t(1) << 30;
    huge.Endless = true;
    server.Serve(kUpTxt, huge);
    // The schedule's check at start-up ends silently, the button tells.
    Check(false);
    EXPECT_TRUE(script.Messages().empty());
    script.ExpectMessage(kUpdateNetworkText, mrOk, TMsgKind::mtError);
    Check(true);
    EXPECT_EQ(script.PendingMessages(), 0u);
    EXPECT_TRUE(script.ModalForms().empty());
}

TEST_F(UpdateCheckTest, NetworkFailuresTellOnlyFromTheButton)
{
    // No "up.txt" at all (a 404 page is no description).
    script.ExpectMessage("Can not updating, please check your network connection!", mrOk, TMsgKind::mtError);
    Check(true);
    Check(false);
    EXPECT_EQ(script.Messages().size(), 1u);

    // A server that answers and then sends nothing ends within the time-outs.
    const THttpLimits saved = HttpLimits();
    THttpLimits quick = saved;
    // A two-second low-speed time lets the stalled answer below fail quickly; the saved limits are
    // put back after the check.
    quick.LowSpeedTimeS = 2;
    SetHttpLimits(quick);
    // Status 200, body "4.1\n" with its length, no length override, then a stall after the
    // headers.
    server.Serve(kUpTxt, THttpRoute{200, "4.1\n", true, {}, true});
    script.ExpectMessage("Can not updating, please check your network connection!");
    Check(true);
    SetHttpLimits(saved);
    EXPECT_EQ(script.PendingMessages(), 0u);
    EXPECT_TRUE(preferences->Button_now->isEnabled());
}

TEST_F(UpdateCheckTest, ALinkIsANotice)
{
    Publish("4.1\nNew version!\n<link>http://www.example.com/new\n<download>\nhttp://h/x\nfolder: \n<end>\n");
    // The <link> line makes the news a notice. The message shows, the shell opens the link, and no
    // download window opens despite the listed file.
    script.ExpectMessage("New version!\n\n", mrOk, TMsgKind::mtInformation);
    Check(false);  // the news shows even for the schedule
    ASSERT_EQ(script.ShellRequests().size(), 1u);
    EXPECT_EQ(script.ShellRequests()[0].Action, TShellAction::saOpen);
    EXPECT_EQ(script.ShellRequests()[0].Target, "http://www.example.com/new");
    EXPECT_TRUE(script.ModalForms().empty());
}

TEST_F(UpdateCheckTest, TwoFilesArriveAndTheUpdaterTakesOver)
{
    std::ofstream(Program("tessaro")) << "old converter";
    // Permissions 0751 on the old program must carry over to the replacement.
    fs::permissions(Program("tessaro"), fs::perms(0751));
    const std::string data(5000, 'd');
    Publish(TwoFiles(File("/files/film.dat", data), File("/files/tessaro", kProgram, true)));
    DownloadOnShow();
    script.ExpectMessage("Version 4.1 is out.\n", mrOk);
    script.ExpectMessage("Downloading finished, the software will restart to complete update.", mrOk,
                         TMsgKind::mtInformation);
    Check();

    EXPECT_EQ(script.PendingMessages(), 0u);
    EXPECT_EQ(counters, (std::vector<std::string>{"[1/2]", "[2/2]"}));
    EXPECT_EQ(update->Gauge1->format(), "100 %");
    EXPECT_EQ(ReadFile(Program("data/film.dat")), data);
    EXPECT_EQ(ReadFile(Program("tessaro")), kProgram);
    EXPECT_EQ(fs::status(Program("tessaro")).permissions(), fs::perms(0751));
    const std::string self = QFileInfo(QCoreApplication::applicationFilePath()).fileName().toStdString();
    // The list names the running executable first, then each installed file by full path, each
    // line ending in CRLF.
    EXPECT_EQ(ReadFile(Program("Update.dat")),
              self + "\r\n" + folder_ + "data/film.dat\r\n" + folder_ + "tessaro\r\n");
    // A finished update resets Date_count to "0" and stores today's date.
    EXPECT_EQ(Key("Date_count"), "0");
    EXPECT_EQ(Key("Date"), Today());
    EXPECT_TRUE(UpgradeStarted());
    EXPECT_TRUE(ApplicationTerminated());
    EXPECT_TRUE(NoPartsLeft());
}

TEST_F(UpdateCheckTest, CrLfAndLongDescriptionsAreReadWhole)
{
    std::string message;
    while (message.size() < 3000)
        message += "A line of the news about this version.\r\n";
    std::string up = "4.1\r\n" + message + "<download>\r\n" + File("/one.dat", "one") + "\r\nfolder: \r\n<end>\r\n";
    Publish(up);
    DownloadOnShow();
    std::string shown;
    // The expected message is the description with each CRLF turned into "\n". at moves past each
    // CRLF, and the last one ends the loop at the message's size.
    for (size_t at = 0; at < message.size(); at = message.find("\r\n", at) + 2)
        shown += message.substr(at, message.find("\r\n", at) - at) + "\n";
    script.ExpectMessage(shown, mrOk);
    script.ExpectMessage("Downloading finished, the software will restart to complete update.");
    Check();
    EXPECT_EQ(script.PendingMessages(), 0u);
    EXPECT_EQ(ReadFile(Program("one.dat")), "one");
}

// Every way a download fails leaves the program folder as it was.
struct TFailure {
    const char* name;
    const char* message;
    // arrange may change the two file URLs or the folder line of the second file before the
    // description is published.
    void (*arrange)(UpdateCheckTest& t, std::string& first, std::string& second, std::string& folder);
};

class UpdateFailureTest : public UpdateCheckTest, public ::testing::WithParamInterface<TFailure> {};

TEST_P(UpdateFailureTest, LeavesEveryFileAsItWas)
{
    std::ofstream(Program("tessaro")) << "old converter";
    std::ofstream(Program("data/film.dat")) << "old data";
    std::string first = File("/files/film.dat", std::string(3000, 'n'));
    std::string second = File("/files/tessaro", kProgram, true);
    std::string folder = "folder: ";
    // The default folder line "folder: " puts the second file into the program folder itself.
    GetParam().arrange(*this, first, second, folder);
    Publish("4.1\nNews\n<download>\n" + first + "\nfolder: \\data\n" + second + "\n" + folder + "\n<end>\n");
    DownloadOnShow();
    script.ExpectMessage("News\n", mrOk);
    script.ExpectMessage(GetParam().message, mrOk, TMsgKind::mtError);
    Check();

    EXPECT_EQ(script.PendingMessages(), 0u);
    EXPECT_EQ(ReadFile(Program("tessaro")), "old converter");
    EXPECT_EQ(ReadFile(Program("data/film.dat")), "old data");
    EXPECT_FALSE(fs::exists(Program("Update.dat")));
    EXPECT_EQ(Key("Date"), "<absent>");
    EXPECT_FALSE(UpgradeStarted());
    EXPECT_FALSE(ApplicationTerminated());
    EXPECT_TRUE(NoPartsLeft());
    EXPECT_FALSE(update->isVisible());
    // Nothing past a file's announced length was taken.
    EXPECT_LE(update->GaugeValue, update->GaugeMaximum);
}

// Each entry breaks the two-file download in one way and names the message it must end with. The
// folder entries use "..", a leading "\\", a folder that does not exist, or a link to outside the
// program folder.
const TFailure kFailures[] = {
    {"NoLengthForTheSecondFile", kUpdateNetworkText,
     [](UpdateCheckTest& t, std::string&, std::string& second, std::string&) {
         // Without Content-Length, the second file fails with the network message rather than the
         // download one.
         t.server.Serve("/files/tessaro", THttpRoute{200, kProgram, false});
     }},
    {"BrokenTransfer", kUpdateDownloadErrorText,
     [](UpdateCheckTest& t, std::string&, std::string& second, std::string&) {
         // 5000 bytes are announced but fewer arrive before the connection closes.
         t.server.Serve("/files/tessaro", THttpRoute{200, kProgram, true, 5000});
     }},
    {"UnsignedProgram", kUpdateDownloadErrorText,
     [](UpdateCheckTest& t, std::string&, std::string& second, std::string&) {
         // No ".sig" is served at this new path, so its signature request gets a 404.
         second = t.File("/files/unsigned/tessaro", kProgram);
     }},
    {"WronglySignedProgram", kUpdateDownloadErrorText,
     [](UpdateCheckTest& t, std::string&, std::string& second, std::string&) {
         test::TTestKeys other;
         // A signature from another key replaces the good one at the same path.
         t.server.Serve("/files/tessaro.sig", other.Sign(kProgram));
     }},
    {"SignedScriptWithoutAKey", kUpdateDownloadErrorText,
     [](UpdateCheckTest& t, std::string&, std::string& second, std::string&) {
         // With no public key set, even a signed script is refused.
         UpdateSettings().PublicKeyPem.clear();
         second = t.File("/files/run", "#!/bin/sh\necho\n", true);
     }},
    {"DotDotFolder", kUpdateDownloadErrorText,
     [](UpdateCheckTest&, std::string&, std::string&, std::string& folder) { folder = "folder: \\data\\..\\.."; }},
    {"AbsoluteFolder", kUpdateDownloadErrorText,
     [](UpdateCheckTest&, std::string&, std::string&, std::string& folder) { folder = "folder: \\\\etc"; }},
    {"MissingFolder", kUpdateDownloadErrorText,
     [](UpdateCheckTest&, std::string&, std::string&, std::string& folder) { folder = "folder: \\nowhere"; }},
    {"SecondTargetIsAFolder", kUpdateDownloadErrorText,
     [](UpdateCheckTest& t, std::string&, std::string& second, std::string&) {
         // The target name "data" is an existing folder in the program folder.
         second = t.File("/files/data", kProgram, true);
     }},
    {"SecondTargetBecomesAFolderDuringTheDownload", kUpdateDownloadErrorText,
     [](UpdateCheckTest& t, std::string&, std::string& second, std::string&) {
         // The folder appears once the second file has arrived, before the installation.
         second = t.File("/files/late", kProgram, true);
         QObject::connect(t.update->Gauge1, &QProgressBar::valueChanged, t.update.get(), [&t] {
             // This connection is made before DownloadOnShow's. It fires on the change that
             // completes the second of two files.
             if (t.update->Label1->text() == "[2/2]" && t.update->GaugeValue == t.update->GaugeMaximum)
                 fs::create_directories(t.Program("late"));
         });
     }},
    {"SecondFileLongerThanAnnounced", kUpdateDownloadErrorText,
     [](UpdateCheckTest& t, std::string&, std::string&, std::string&) {
         THttpRoute endless{200, kProgram, false};
         endless.Endless = true;
         // The first request gets the body with its length. Every later request gets it with no
         // length, followed by endless filler.
         t.server.Serve("/files/tessaro", {THttpRoute{200, kProgram}, endless});
     }},
    {"HugeSignature", kUpdateDownloadErrorText,
     [](UpdateCheckTest& t, std::string&, std::string&, std::string&) {
         THttpRoute huge{200, ""};
         // The signature announces 1 GiB and never ends.
         huge.Length = int64_t(1) << 30;
         huge.Endless = true;
         t.server.Serve("/files/tessaro.sig", huge);
     }},
    {"FolderLinkedOutside", kUpdateDownloadErrorText,
     [](UpdateCheckTest& t, std::string&, std::string&, std::string& folder) {
         // A link inside the program folder points at the folder beside it.
         fs::create_directory_symlink(t.dir_ / "outside", t.dir_ / "program" / "away");
         folder = "folder: \\away";
     }},
};

INSTANTIATE_TEST_SUITE_P(Downloads, UpdateFailureTest, ::testing::ValuesIn(kFailures),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(UpdateCheckTest, AFailedMiddleFileLeavesTheProgramFolderAsItWas)
{
    std::ofstream(Program("tessaro")) << "old converter";
    std::ofstream(Program("data/film.dat")) << "old data";
    std::ofstream(Program("data/notes.txt")) << "old notes";
    Publish("4.1\nNews\n<download>\n" + File("/files/film.dat", "new data") + "\nfolder: \\data\n" +
            File("/files/notes.txt", "new notes") + "\nfolder: \\data\n" + File("/files/tessaro", kProgram, true) +
            "\nfolder: \n<end>\n");
    const TReplaceCalls saved = ReplaceCalls();
    const TReplaceCalls system = SystemReplaceCalls();
    // Renaming into "notes.txt" fails with EIO; every other rename goes to the system call. All
    // three files have already arrived, as the counters show, so film.dat was already replaced
    // when the failure hits and must be put back.
    ReplaceCalls().RenameAt2 = [system](int dirFd, const char* from, const char* to, unsigned flags) {
        if (std::string(to) == "notes.txt") {
            errno = EIO;
            return -1;
        }
        return system.RenameAt2(dirFd, from, to, flags);
    };
    DownloadOnShow();
    script.ExpectMessage("News\n", mrOk);
    script.ExpectMessage(kUpdateDownloadErrorText, mrOk, TMsgKind::mtError);
    Check();
    // The hooks are restored right after the check so later tests use the system calls.
    ReplaceCalls() = saved;

    EXPECT_EQ(script.PendingMessages(), 0u);
    EXPECT_EQ(counters, (std::vector<std::string>{"[1/3]", "[2/3]", "[3/3]"}));
    EXPECT_EQ(ReadFile(Program("data/film.dat")), "old data");
    EXPECT_EQ(ReadFile(Program("data/notes.txt")), "old notes");
    EXPECT_EQ(ReadFile(Program("tessaro")), "old converter");
    EXPECT_FALSE(fs::exists(Program("Update.dat")));
    EXPECT_EQ(Key("Date"), "<absent>");
    EXPECT_FALSE(UpgradeStarted());
    EXPECT_FALSE(ApplicationTerminated());
    EXPECT_TRUE(NoPartsLeft());
}

TEST_F(UpdateCheckTest, ALinkedTargetIsReplacedAndWhatItPointsAtKept)
{
    std::ofstream(dir_ / "outside" / "libsystem.so") << "system library";
    fs::create_symlink(dir_ / "outside" / "libsystem.so", Program("libav.so"));
    Publish("4.1\nNews\n<download>\n" + File("/libav.so", "plain data") + "\nfolder: \n<end>\n");
    DownloadOnShow();
    script.ExpectMessage("News\n", mrOk);
    script.ExpectMessage(kUpdateFinishedText);
    Check();
    EXPECT_EQ(ReadFile(dir_ / "outside" / "libsystem.so"), "system library");
    // The link itself is replaced by a plain file; the library it pointed at keeps its contents.
    EXPECT_FALSE(fs::is_symlink(Program("libav.so")));
    EXPECT_EQ(ReadFile(Program("libav.so")), "plain data");
}

TEST_F(UpdateCheckTest, CancelBeforeTheFirstChunkClosesAtOnce)
{
    std::ofstream(Program("data/film.dat")) << "old data";
    File("/files/film.dat", std::string(4000, 'n'));
    script.ExpectMessage("News\n", mrOk);
    script.OnModal("Form_Update", [](TForm& f) {
        auto& u = static_cast<TForm_Update&>(f);
        // Runs at the first chance messages get, before any byte arrived.
        QMetaObject::invokeMethod(&u, [&u] { u.bsSkinButton2->click(); }, Qt::QueuedConnection);
        u.Timer1Timer(u.Timer1);
        return mrNone;
    });
    Publish("4.1\nNews\n<download>\n" + server.Url("/files/film.dat") + "\nfolder: \\data\n<end>\n");
    Check();
    EXPECT_EQ(script.PendingMessages(), 0u);
    EXPECT_EQ(update->ModalResult(), mrCancel);
    EXPECT_EQ(ReadFile(Program("data/film.dat")), "old data");
    EXPECT_FALSE(fs::exists(Program("Update.dat")));
    EXPECT_TRUE(NoPartsLeft());
}

TEST_F(UpdateCheckTest, CancelAfterTheFirstChunkAsksAndDeletesWhatArrived)
{
    std::ofstream(Program("data/film.dat")) << "old data";
    THttpRoute held{200, std::string(4000, 'n')};
    // 1024 of the 4000 bytes arrive, then the body waits for Release while the test presses Cancel
    // twice.
    held.HoldAfter = 1024;
    server.Serve("/files/film.dat", held);
    Publish("4.1\nNews\n<download>\n" + server.Url("/files/film.dat") + "\nfolder: \\data\n<end>\n");
    script.ExpectMessage("News\n", mrOk);
    // The first answer keeps the download going, the second stops it.
    script.ExpectMessage(kUpdateCancelQuestion, mrCancel, TMsgKind::mtWarning);
    script.ExpectMessage(kUpdateCancelQuestion, mrOk, TMsgKind::mtWarning);
    int asked = 0;
    QObject::connect(update->Gauge1, &QProgressBar::valueChanged, update.get(), [&] {
        // asked makes the clicks happen on the first gauge change after bytes arrived, and only
        // once.
        if (update->GaugeValue > 0 && asked++ == 0) {
            update->bsSkinButton2->click();
            // The first question is answered Cancel, so the download goes on and its ".part" file
            // stays.
            EXPECT_FALSE(update->UpdateCancelled);
            EXPECT_TRUE(fs::exists(Program("data/film.dat.part")));
            update->bsSkinButton2->click();
            EXPECT_TRUE(update->UpdateCancelled);
            // Once cancelled, the held body is let go so the download can finish and be cleaned
            // up.
            server.Release();
        }
    });
    DownloadOnShow();
    Check();
    EXPECT_EQ(script.PendingMessages(), 0u);
    EXPECT_EQ(ReadFile(Program("data/film.dat")), "old data");
    EXPECT_FALSE(fs::exists(Program("Update.dat")));
    EXPECT_FALSE(UpgradeStarted());
    EXPECT_TRUE(NoPartsLeft());
}

TEST_F(UpdateCheckTest, AnUpdaterThatCannotStartIsReported)
{
    Publish("4.1\nNews\n<download>\n" + File("/one.dat", "one") + "\nfolder: \n<end>\n");
    DownloadOnShow();
    script.ExpectMessage("News\n", mrOk);
    script.ExpectMessage(kUpdateFinishedText);
    script.ExpectMessage(kUpgradeNotStartedText, mrOk, TMsgKind::mtError);
    // The shell handler refuses only program starts, so the updater cannot start while other
    // requests still succeed.
    const TShellHandler previous = SetShellHandler([](const TShellRequest& r) {
        return r.Action != TShellAction::saStartProgram;
    });
    Check();
    SetShellHandler(previous);
    EXPECT_EQ(script.PendingMessages(), 0u);
    // The list stays for the updater to be run by hand; the converter goes on.
    EXPECT_TRUE(fs::exists(Program("Update.dat")));
    EXPECT_FALSE(ApplicationTerminated());
}

TEST_F(UpdateCheckTest, AListThatCannotBeWrittenIsNoFinishedUpdate)
{
    // A folder in place of the list makes writing the list fail after the file has arrived.
    fs::create_directories(Program("Update.dat"));  // a folder where the list goes
    Publish("4.1\nNews\n<download>\n" + File("/one.dat", "one") + "\nfolder: \n<end>\n");
    DownloadOnShow();
    script.ExpectMessage("News\n", mrOk);
    script.ExpectMessage(kUpdateDownloadErrorText, mrOk, TMsgKind::mtError);
    Check();
    EXPECT_EQ(script.PendingMessages(), 0u);
    EXPECT_TRUE(script.ShellRequests().empty());
    EXPECT_FALSE(ApplicationTerminated());
    // Without its list nothing of the update is installed.
    EXPECT_FALSE(fs::exists(Program("one.dat")));
    EXPECT_TRUE(NoPartsLeft());
}

}  // namespace
}  // namespace tessaro
