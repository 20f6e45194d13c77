/*
 * Drives the uninstaller window, TForm1, over a fake installation in a temporary tree. Fake
 * dialogs, a fake page opener and a recording remover all append to one event log. Each test
 * writes the list file, builds the form from an environment, and then either calls the removal
 * step Timer1Timer directly or lets the shown window's timer or RunUninstaller run it. The log,
 * the files left on disk and the form's widgets then show the order: confirmation, removal of the
 * desktop entry, the list lines in order, the final message and the page.
 */
#include "UninstallFakes.h"
#include "uninstall/TForm1.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QTest>
#include <QTimer>

#include <algorithm>

namespace tessaro::uninstall {
namespace {

using testing::EventLog;

// These expected lines use the formats the fakes log: "ask [caption] text", "inform icon [caption]
// text" and "open" followed by the address.
const std::string kConfirm =
    "ask [Tip] Are you sure you want to completely remove Tessaro and all of it's components?";
const std::string kListError = "inform plain [Tessaro Uninstall] Uninstall error!";
const std::string kSuccess = "inform question [Tip] Tessaro was successfully removed from your computer.";
const std::string kPage = "open https://www.example.com/tessaro/";

// An installation in a temporary folder: "install/" holds the list (and is the
// uninstaller's folder), "applications/" the desktop entry, "elsewhere/" is the
// working directory during the run.
class UninstallerTest : public ::testing::Test {
protected:
    // The desktop entry in applications stands for the program's registration.
    void SetUp() override
    {
        tree.MakeFolder("install");
        tree.MakeFolder("applications");
        tree.MakeFolder("elsewhere");
        tree.MakeFile("applications/tessaro.desktop", "[Desktop Entry]\n");
        // The working directory belongs to the whole process, so it is moved to elsewhere for each
        // test and restored in TearDown. A relative line resolved against it would hit elsewhere's
        // files.
        savedDirectory = QDir::currentPath();
        QDir::setCurrent(QString::fromStdString(tree.Path("elsewhere")));
    }
    void TearDown() override { QDir::setCurrent(savedDirectory); }

    // programName is the uninstaller's file name; only exactly "Uninstall" brings the question, so
    // tests that pass "uninstall" start without it. Settings give the folder the desktop entry is
    // removed from and the host that appears in the page opened at the end.
    UninstallEnvironment Environment(const std::string& programName = "Uninstall")
    {
        UninstallEnvironment environment;
        environment.ProgramPath = QString::fromStdString(tree.Path("install/" + programName));
        environment.Settings = {QString::fromStdString(tree.Path("applications")),
                                QStringLiteral("www.example.com")};
        environment.Dialogs = &dialogs;
        environment.Pages = &pages;
        environment.Remover = &remover;
        // TimeScale scales the timer's interval (1 gives 1000 ms). Tests that call Timer1Timer
        // themselves never wait on it.
        environment.TimeScale = 0;
        return environment;
    }

    // The list is read from Uninstall.txt in the uninstaller's folder.
    void WriteList(const QByteArray& text) { tree.MakeFile("install/Uninstall.txt", text); }

    // The log without the confirmation and the calls of the folder climb
    // above the installation.
    std::vector<std::string> RemovalLog() const
    {
        std::vector<std::string> result;
        const std::string root = tree.Root();
        for (const std::string& line : log) {
            if (line == kConfirm)
                continue;
            // Lines that start with "rmdir " but lack the "install/" path come from the climb at
            // install or above. Their results depend on the rest of the temporary tree, so they
            // are dropped.
            if (line.rfind("rmdir ", 0) == 0 && line.find(tree.Path("install/")) == std::string::npos)
                continue;
            result.push_back(line);
        }
        return result;
    }

    std::string Installed(const std::string& relative) const { return tree.Path("install/" + relative); }

    testing::TempTree tree;
    QString savedDirectory;
    EventLog log;
    testing::FakeDialogs dialogs{log};
    testing::FakePages pages{log};
    testing::RecordingRemover remover{log};
};

TEST_F(UninstallerTest, RemovesRegistrationThenEveryLineInOrder)
{
    tree.MakeFile("install/tessaro");
    tree.MakeFile("install/format.dat");
    tree.MakeFolder("install/LibAV");
    tree.MakeFolder("install/A/B");
    // A relative line must not reach the working directory.
    tree.MakeFile("elsewhere/tessaro");
    // CRLF line ends are accepted. After the header come a relative file, an absolute file, a
    // <DIR> line and an <SDIR> line.
    WriteList("Orvanta Uninstall\r\n"
              "tessaro\r\n" +
              QByteArray::fromStdString(Installed("format.dat")) + "\r\n"
              "<DIR>" + QByteArray::fromStdString(Installed("LibAV")) + "\r\n"
              "<SDIR>A/B\r\n");

    TForm1 form(Environment());
    ASSERT_FALSE(form.UninstallFailed);
    EXPECT_EQ(form.UninstallFolder, QString::fromStdString(tree.Path("install/")));
    // The list box holds all five lines, header included, while the progress bar below counts only
    // the four entries.
    EXPECT_EQ(form.ListBox1->count(), 5);
    EXPECT_TRUE(form.ListBox1->isHidden());
    // Calling the step directly runs the whole removal without waiting for the timer.
    form.Timer1Timer();

    // The desktop entry goes first, then the lines in list order. <SDIR>A/B also takes its emptied
    // parent A, and install stays because Uninstall.txt is still in it.
    const std::vector<std::string> expected = {
        "unlink " + tree.Path("applications/tessaro.desktop") + " ok",
        "unlink " + Installed("tessaro") + " ok",
        "unlink " + Installed("format.dat") + " ok",
        "rmdir " + Installed("LibAV") + " ok",
        "rmdir " + Installed("A/B") + " ok",
        "rmdir " + Installed("A") + " ok",
        kSuccess,
        kPage,
    };
    EXPECT_EQ(RemovalLog(), expected);
    EXPECT_EQ(log.front(), kConfirm);
    EXPECT_TRUE(tree.Exists("install"));
    EXPECT_TRUE(tree.Exists("install/Uninstall.txt"));
    // The relative "tessaro" was resolved against install, so the file of the same name in the
    // working directory survives.
    EXPECT_TRUE(tree.Exists("elsewhere/tessaro"));
    EXPECT_FALSE(tree.Exists("applications/tessaro.desktop"));

    // The bar runs from 1 to the four entries and ends full.
    EXPECT_EQ(form.ProgressBar1->minimum(), 1);
    EXPECT_EQ(form.ProgressBar1->maximum(), 4);
    EXPECT_EQ(form.ProgressBar1->value(), 4);
    // The label ends on format.dat, the last file line, so the folder lines after it left the
    // label as it was.
    EXPECT_EQ(form.Label30->text().toStdString(), Installed("format.dat"));
    EXPECT_FALSE(form.isVisible());
}

TEST_F(UninstallerTest, OnlyTheExactProgramNameAsks)
{
    // Case, a suffix or a longer name all count as a different name. Each pass rewrites the file
    // and the list, since the pass before removed the file.
    for (const std::string name : {"uninstall", "UNINSTALL", "Uninstall.exe", "Uninstaller", "tessaro-uninstall"}) {
        log.clear();
        tree.MakeFile("install/file");
        WriteList("Orvanta Uninstall\nfile\n");
        TForm1 form(Environment(name));
        form.Timer1Timer();
        EXPECT_EQ(std::count(log.begin(), log.end(), kConfirm), 0) << name;
        EXPECT_FALSE(tree.Exists("install/file")) << name;
        EXPECT_EQ(log.back(), kPage) << name;
    }
}

TEST_F(UninstallerTest, AnsweringNoRemovesNothingAndShowsNothingElse)
{
    tree.MakeFile("install/file");
    WriteList("Orvanta Uninstall\nfile\n");
    dialogs.Answer = false;

    TForm1 form(Environment());
    // The No answer is handled in the constructor: the form asks to terminate and marks the
    // uninstall failed.
    EXPECT_TRUE(form.TerminateRequested());
    EXPECT_TRUE(form.UninstallFailed);
    // Even a removal step that ran after all would do nothing.
    form.Timer1Timer();
    EXPECT_EQ(log, EventLog{kConfirm});
    EXPECT_TRUE(tree.Exists("install/file"));
    EXPECT_TRUE(tree.Exists("applications/tessaro.desktop"));

    log.clear();
    // The whole run also ends with 0 after a No, having logged only the question.
    EXPECT_EQ(RunUninstaller(Environment()), 0);
    EXPECT_EQ(log, EventLog{kConfirm});
    EXPECT_TRUE(tree.Exists("install/file"));
}

TEST_F(UninstallerTest, BadListReportsErrorAndRemovesNothing)
{
    struct Case {
        const char* name;
        std::optional<QByteArray> list;  // none: no list at all
    };
    // A header in the wrong case, no lines, no file or a header below the first line all count as
    // a bad list.
    const Case cases[] = {
        {"lower-case header", QByteArray("orvanta uninstall\nfile\n")},
        {"empty list", QByteArray("")},
        {"missing list", std::nullopt},
        {"header not first", QByteArray("file\nOrvanta Uninstall\n")},
    };
    tree.MakeFile("install/file");
    for (const Case& c : cases) {
        log.clear();
        // The list is deleted before each case, so the missing-list case finds none.
        QFile::remove(QString::fromStdString(Installed("Uninstall.txt")));
        if (c.list)
            WriteList(*c.list);

        // The "uninstall" name leaves the question out, so the error is the only logged line.
        TForm1 form(Environment("uninstall"));
        EXPECT_TRUE(form.UninstallFailed) << c.name;
        EXPECT_FALSE(form.TerminateRequested()) << c.name;
        // The window still shows and its timer still runs, doing nothing.
        form.show();
        EXPECT_TRUE(form.Timer1->isActive()) << c.name;
        form.Timer1Timer();
        // The tick stops the timer, so the error is reported once while the window stays up.
        EXPECT_FALSE(form.Timer1->isActive()) << c.name;
        EXPECT_TRUE(form.isVisible()) << c.name;
        EXPECT_EQ(log, EventLog{kListError}) << c.name;
        EXPECT_TRUE(tree.Exists("install/file")) << c.name;
        EXPECT_TRUE(tree.Exists("applications/tessaro.desktop")) << c.name;
        form.close();
    }
}

// With no entries, only the desktop entry goes and the plain success still follows.
TEST_F(UninstallerTest, HeaderOnlyRemovesTheRegistrationAndReports)
{
    tree.MakeFile("install/file");
    WriteList("Orvanta Uninstall\n");
    TForm1 form(Environment("uninstall"));
    form.Timer1Timer();
    const EventLog expected = {"unlink " + tree.Path("applications/tessaro.desktop") + " ok", kSuccess,
                               kPage};
    EXPECT_EQ(log, expected);
    EXPECT_TRUE(tree.Exists("install/file"));
}

TEST_F(UninstallerTest, MissingRegistrationChangesNothing)
{
    QFile::remove(QString::fromStdString(tree.Path("applications/tessaro.desktop")));
    tree.MakeFile("install/file");
    WriteList("Orvanta Uninstall\nfile\n");
    TForm1 form(Environment("uninstall"));
    form.Timer1Timer();
    EXPECT_FALSE(tree.Exists("install/file"));
    // The page comes last, so the line before it is the final message: plain success even though
    // there was no desktop entry to remove.
    EXPECT_EQ(log[log.size() - 2], kSuccess);
}

TEST_F(UninstallerTest, MissingFileAndLinksAreHandledSilently)
{
    tree.MakeFolder("target");
    tree.MakeFile("target/data");
    tree.MakeSymlink("install/link", tree.Path("target/data"));
    tree.MakeSymlink("install/folder-link", tree.Path("target"));
    // A missing file and an empty line count as nothing left behind, so the plain success shows
    // exactly once. Links are removed as files without touching their targets.
    WriteList("Orvanta Uninstall\n"
              "not-there\n"
              "\n"
              "link\n"
              "folder-link\n");
    TForm1 form(Environment("uninstall"));
    form.Timer1Timer();

    EXPECT_FALSE(tree.Exists("install/link"));
    EXPECT_FALSE(tree.Exists("install/folder-link"));
    EXPECT_TRUE(tree.Exists("target/data"));
    EXPECT_EQ(std::count(log.begin(), log.end(), kSuccess), 1);
    EXPECT_EQ(log.back(), kPage);
}

TEST_F(UninstallerTest, EntriesLeftBehindChangeTheFinalMessage)
{
    struct Case {
        const char* name;
        QByteArray lines;
        std::string message;
    };
    // The message counts failed entries, "item" for one and "items" for more. In the third case,
    // the file line on "full" fails to unlink a folder and the <DIR> line fails on its content,
    // giving 2.
    const Case cases[] = {
        {"folder not empty", "<DIR>full\nfile\n",
         "inform warning [Tip] Tessaro was removed from your computer, but 1 item could not be removed."},
        {"chain whose folder is not empty", "<SDIR>full\n",
         "inform warning [Tip] Tessaro was removed from your computer, but 1 item could not be removed."},
        {"file line naming a folder", "full\n<DIR>full\nfile\n",
         "inform warning [Tip] Tessaro was removed from your computer, but 2 items could not be removed."},
    };
    for (const Case& c : cases) {
        log.clear();
        // Each pass rebuilds the files, since the pass before removed "file".
        tree.MakeFolder("install/full");
        tree.MakeFile("install/full/user-data");
        tree.MakeFile("install/file");
        WriteList("Orvanta Uninstall\n" + c.lines);
        TForm1 form(Environment("uninstall"));
        form.Timer1Timer();
        EXPECT_TRUE(tree.Exists("install/full/user-data")) << c.name;
        ASSERT_GE(log.size(), 2u) << c.name;
        EXPECT_EQ(log[log.size() - 2], c.message) << c.name;
        EXPECT_EQ(log.back(), kPage) << c.name;
    }
}

TEST_F(UninstallerTest, AListNamingPathsOutsideLeavesThemAllInPlace)
{
    tree.MakeFolder("outside/empty");
    tree.MakeFile("outside/file");
    tree.MakeFile("install/file");
    tree.MakeSymlink("install/link", tree.Path("outside"));
    WriteList("Orvanta Uninstall\n" + QByteArray::fromStdString(tree.Path("outside/file")) +
              "\n../outside/file\nlink/file\n<DIR>link/empty\n<SDIR>../outside/empty\nfile\n");
    TForm1 form(Environment("uninstall"));
    form.Timer1Timer();
    EXPECT_TRUE(tree.Exists("outside/file"));
    EXPECT_TRUE(tree.Exists("outside/empty"));
    EXPECT_FALSE(tree.Exists("install/file"));
    EXPECT_FALSE(tree.Exists("applications/tessaro.desktop"));
    ASSERT_GE(log.size(), 2u);
    // Each of the five outside lines counts as an item left behind, while the inside "file" and
    // the desktop entry still go.
    EXPECT_EQ(log[log.size() - 2],
              "inform warning [Tip] Tessaro was removed from your computer, but 5 items could not be removed.");
}

TEST_F(UninstallerTest, RemovalStartsOnTheTimerOnceTheWindowShows)
{
    tree.MakeFile("install/file");
    WriteList("Orvanta Uninstall\nfile\n");

    UninstallEnvironment real = Environment("uninstall");
    real.TimeScale = 1;
    TForm1 desktop(real);
    // At scale 1 the interval is 1000 ms, and the timer waits for the window to show.
    EXPECT_EQ(desktop.Timer1->interval(), 1000);
    EXPECT_FALSE(desktop.Timer1->isActive());

    UninstallEnvironment fast = Environment("uninstall");
    fast.TimeScale = 0.01;
    TForm1 form(fast);
    // Before the window shows, pending events remove nothing, since the timer is not yet running.
    QCoreApplication::processEvents();
    EXPECT_TRUE(tree.Exists("install/file"));
    form.show();
    EXPECT_TRUE(form.Timer1->isActive());
    // The page opens last, so once it has opened the removal has finished and the window is
    // hidden.
    QTRY_COMPARE_WITH_TIMEOUT(pages.Opened, 1, 5000);
    EXPECT_FALSE(tree.Exists("install/file"));
    EXPECT_FALSE(form.isVisible());
}

TEST_F(UninstallerTest, WholeProgramRunEndsWhenTheWindowCloses)
{
    tree.MakeFile("install/file");
    tree.MakeFolder("install/data");
    WriteList("Orvanta Uninstall\nfile\n<SDIR>data\n");
    // RunUninstaller runs until the window closes and returns 0. The <SDIR> line removes the
    // emptied data folder.
    EXPECT_EQ(RunUninstaller(Environment()), 0);
    EXPECT_FALSE(tree.Exists("install/file"));
    EXPECT_FALSE(tree.Exists("install/data"));
    EXPECT_EQ(log.front(), kConfirm);
    EXPECT_EQ(log[log.size() - 2], kSuccess);
    EXPECT_EQ(log.back(), kPage);
}

TEST(UninstallProgram, ProgramPathAndFolder)
{
    EXPECT_EQ(OwnExecutablePath(), QCoreApplication::applicationFilePath());
    // The folder keeps its trailing slash, the form relative lines are joined to.
    EXPECT_EQ(ProgramFolder(QStringLiteral("/opt/tessaro/Uninstall")), QStringLiteral("/opt/tessaro/"));
    EXPECT_EQ(QCoreApplication::applicationName(), QStringLiteral("Tessaro Uninstall"));
    // No display name is set, so the window system appends none to a title
    // ("Tip" stays "Tip"): the display name follows the application's name.
    QCoreApplication::setApplicationName(QStringLiteral("probe"));
    EXPECT_EQ(QGuiApplication::applicationDisplayName(), QStringLiteral("probe"));
    QCoreApplication::setApplicationName(QStringLiteral("Tessaro Uninstall"));
}

}  // namespace
}  // namespace tessaro::uninstall
