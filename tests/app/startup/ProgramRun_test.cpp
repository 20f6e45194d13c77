// The real converter started as a person starts it, on an X server of the
// test's own (Xvfb), driven with xdotool; screenshots stay in the build folder.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <QCoreApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "support/ScratchProgramFolder.h"
#include "support/TestMedia.h"

namespace tessaro {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// This function-local static is set once by the environment and read by every test. It stays empty
// when no server could be started, and that makes the tests skip.
std::string& Display()
{
    static std::string display;
    return display;
}

// One X server for the whole program; its number comes back on -displayfd.
class XvfbEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        // If any tool is missing, setup returns without starting a server, so Display stays empty
        // and each ProgramRunTest skips.
        for (const char* tool : {"Xvfb", "xdotool", "xwininfo", "xlogo", "import"})
            if (QStandardPaths::findExecutable(tool).isEmpty())
                return;
        // With -displayfd 1, Xvfb writes the display number it chose to standard output, ending
        // with a newline. This way runs that overlap never fight over a fixed number.
        server_.start("Xvfb", {"-displayfd", "1", "-screen", "0", "1280x800x24", "-nolisten", "tcp"});
        if (!server_.waitForStarted())
            return;
        std::string number;
        // Output is collected until a newline arrives or 10 s pass with no output. With no
        // newline, Display stays empty.
        while (number.find('\n') == std::string::npos && server_.waitForReadyRead(10000))
            number += server_.readAllStandardOutput().toStdString();
        if (number.find('\n') != std::string::npos)
            Display() = ":" + number.substr(0, number.find('\n'));
    }
    void TearDown() override
    {
        // Ends the server after all tests, including any windows the tests left open on it.
        server_.terminate();
        server_.waitForFinished();
    }

private:
    QProcess server_;
};

// Id is the decimal window id that xdotool prints, and StackTopFirst converts its ids to the same
// form so they can be compared.
struct TWindow {
    std::string Id;
    std::string Name;
    int X = 0, Y = 0, Width = 0, Height = 0;
};

// Every tool runs against the test's own X server. If the tool has not finished after 10 s,
// whatever it has printed so far is returned.
std::string RunTool(const QString& program, const QStringList& args)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("DISPLAY", QString::fromStdString(Display()));
    p.setProcessEnvironment(env);
    p.start(program, args);
    p.waitForFinished(10000);
    return p.readAllStandardOutput().toStdString();
}

// The shown top-level windows that xdotool's search finds with these terms.
std::vector<TWindow> WindowsFound(const QStringList& terms)
{
    std::vector<TWindow> windows;
    // xdotool prints the matching window ids separated by whitespace, and each id is read in turn.
    std::istringstream ids(RunTool("xdotool", QStringList{"search", "--onlyvisible"} + terms));
    for (std::string id; ids >> id;) {
        TWindow w{id};
        w.Name = RunTool("xdotool", {"getwindowname", QString::fromStdString(id)});
        while (!w.Name.empty() && w.Name.back() == '\n')
            w.Name.pop_back();
        // With --shell, the geometry comes as KEY=VALUE lines. Only X, Y, WIDTH and HEIGHT are
        // used, and any other line is ignored.
        std::istringstream shell(RunTool("xdotool", {"getwindowgeometry", "--shell", QString::fromStdString(id)}));
        for (std::string line; std::getline(shell, line);) {
            const auto eq = line.find('=');
            if (eq == std::string::npos)
                continue;
            const std::string key = line.substr(0, eq);
            const int value = std::atoi(line.c_str() + eq + 1);
            if (key == "X")
                w.X = value;
            else if (key == "Y")
                w.Y = value;
            else if (key == "WIDTH")
                w.Width = value;
            else if (key == "HEIGHT")
                w.Height = value;
        }
        // Windows one pixel wide or less are dropped from the result.
        if (w.Width > 1)
            windows.push_back(w);
    }
    return windows;
}


// Polls the X server until a window found with the terms matches.
std::optional<TWindow> WaitForWindowFound(const QStringList& terms, const std::function<bool(const TWindow&)>& match,
                                          int timeout_ms = 20000)
{
    // A do-while makes even a zero timeout check once; the tests use that to assert that a window
    // is absent right now.
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
    do {
        for (const TWindow& w : WindowsFound(terms))
            if (match(w))
                return w;
        // Polls every 20 ms until the deadline, rebuilding the whole window list on each pass.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    } while (Clock::now() < deadline);
    return std::nullopt;
}

std::optional<TWindow> WaitForWindow(qint64 pid, const std::function<bool(const TWindow&)>& match,
                                     int timeout_ms = 20000)
{
    return WaitForWindowFound({"--pid", QString::number(pid)}, match, timeout_ms);
}

// The root's children from the top of the stack down, as decimal ids.
std::vector<std::string> StackTopFirst()
{
    std::vector<std::string> ids;
    std::istringstream lines(RunTool("xwininfo", {"-root", "-children"}));
    for (std::string line; std::getline(lines, line);) {
        // Only lines whose first non-blank text is a 0x id name a child window, so header lines
        // are skipped.
        const auto hex = line.find("0x");
        if (hex == std::string::npos || line.find_first_not_of(' ') != hex)
            continue;
        // The hex id is converted to decimal so it compares equal to the ids xdotool prints.
        ids.push_back(std::to_string(std::stoul(line.substr(hex), nullptr, 16)));
    }
    return ids;
}

// Whether window A lies above window B.
bool Above(const std::string& a, const std::string& b)
{
    const std::vector<std::string> stack = StackTopFirst();
    const auto ia = std::find(stack.begin(), stack.end(), a);
    const auto ib = std::find(stack.begin(), stack.end(), b);
    // The topmost window comes first, so the lower index lies above. If either window is not in
    // the stack, the answer is false.
    return ia != stack.end() && ib != stack.end() && ia < ib;
}

// The splash and the main window are told apart by their sizes alone, and the main window also by
// its title.
bool IsSplash(const TWindow& w) { return w.Width == 450 && w.Height == 227; }
bool IsMainWindow(const TWindow& w) { return w.Width == 800 && w.Height == 540 && w.Name == "Tessaro"; }

class ProgramRunTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (Display().empty())
            GTEST_SKIP() << "needs Xvfb, xdotool, xwininfo, xlogo and ImageMagick's import";
        ASSERT_TRUE(runtime.isValid());
        ::chmod(runtime.path().toUtf8().constData(), 0700);
    }
    void TearDown() override
    {
        // Kills any process a failed test left running, so the next test starts on an empty
        // display.
        for (auto& p : started)
            if (p->state() != QProcess::NotRunning) {
                p->kill();
                p->waitForFinished();
            }
    }

    // A program folder of its own: the converter as a second name of the
    // built one (it finds its folder from its own path) and what it needs.
    std::string MakeProgramFolder(const std::string& hint, bool libraries, bool catalogue)
    {
        // OnBuildDisk puts the folder on the same file system as the build, which is where a hard
        // link to the built program can succeed.
        folders.push_back(std::make_unique<test::TScratchProgramFolder>(
            hint, test::TProgramFolderParts{.Libraries = libraries, .Catalogue = catalogue, .OnBuildDisk = true}));
        std::string folder = folders.back()->Path();
        folder.pop_back();
        std::error_code error;
        fs::create_hard_link(TESSARO_PROGRAM, folder + "/tessaro", error);
        // A hard link fails across file systems; in that case a copy is made, which again is a
        // program whose folder is this one.
        if (error)
            fs::copy_file(TESSARO_PROGRAM, folder + "/tessaro");
        return folder;
    }
    QProcess& Start(const std::string& program, const QStringList& args = {})
    {
        auto p = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("DISPLAY", QString::fromStdString(Display()));
        // Removed so that a platform setting inherited from the test's environment cannot keep the
        // program off the X display.
        env.remove("QT_QPA_PLATFORM");
        // Instances of other test runs on this machine stay apart.
        env.insert("XDG_RUNTIME_DIR", runtime.path());
        env.insert("SDL_AUDIODRIVER", "dummy");
        p->setProcessEnvironment(env);
        // The child's output goes straight to the test's own output, so it shows in the log.
        p->setProcessChannelMode(QProcess::ForwardedChannels);
        p->start(QString::fromStdString(program), args);
        EXPECT_TRUE(p->waitForStarted());
        started.push_back(std::move(p));
        return *started.back();
    }
    static void Screenshot(const std::string& name)
    {
        fs::create_directories(TESSARO_SCREENSHOT_DIR);
        // Captures the whole root window, so the shot includes every window the program has on
        // screen.
        RunTool("import", {"-display", QString::fromStdString(Display()), "-window", "root",
                       QString::fromStdString(std::string(TESSARO_SCREENSHOT_DIR) + "/" + name)});
    }
    static void Click(int x, int y)
    {
        RunTool("xdotool", {"mousemove", QString::number(x), QString::number(y), "click", "1"});
    }
    void ExpectWarningAndFailure(QProcess& p, const std::string& screenshot)
    {
        std::optional<TWindow> box =
            WaitForWindow(p.processId(), [](const TWindow& w) { return w.Name == "Warning"; });
        ASSERT_TRUE(box) << "no warning shown";
        Screenshot(screenshot);
        // A zero timeout checks once that the main window is absent while the warning is up.
        EXPECT_FALSE(WaitForWindow(p.processId(), IsMainWindow, 0));
        // Return is sent to the warning box itself, which answers it.
        RunTool("xdotool", {"key", "--window", QString::fromStdString(box->Id), "Return"});
        const auto answered = Clock::now();
        ASSERT_TRUE(p.waitForFinished(10000));
        // The program must end within 5 s of the answer, not merely before the 10 s wait runs out.
        EXPECT_LT(Clock::now() - answered, std::chrono::seconds(5));
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
        EXPECT_NE(p.exitCode(), 0);
    }

    QTemporaryDir runtime;
    std::vector<std::unique_ptr<test::TScratchProgramFolder>> folders;
    std::vector<std::unique_ptr<QProcess>> started;
};

TEST_F(ProgramRunTest, SplashThenMainWindow_SecondStartsHandOver_ExitEndsWithZero)
{
    QProcess& first = Start(TESSARO_PROGRAM);
    ASSERT_TRUE(WaitForWindow(first.processId(), IsSplash)) << "no splash";
    std::optional<TWindow> main = WaitForWindow(first.processId(), IsMainWindow);
    ASSERT_TRUE(main) << "no main window";
    // The splash must already be gone once the main window is found.
    EXPECT_FALSE(WaitForWindow(first.processId(), IsSplash, 0));  // freed before the loop
    // Centred on the 1280x800 screen.
    EXPECT_EQ(main->X, 640 - 400);
    EXPECT_EQ(main->Y, 400 - 270);
    Screenshot("tessaro-main.png");

    // Again, and from another folder: both hand over and end without a window,
    // and the running window comes up over a window that covered it.
    const std::string copy = MakeProgramFolder("second-copy", true, true) + "/tessaro";
    // The program is started twice more: once as the built program and once as a link in a folder
    // of its own. Both must hand over to the running instance.
    for (const std::string& program : {std::string(TESSARO_PROGRAM), copy}) {
        QProcess& cover = Start("xlogo", {"-geometry", "1280x800+0+0"});
        std::optional<TWindow> covering =
            WaitForWindowFound({"--class", "xlogo"}, [](const TWindow& w) { return w.Width == 1280; });
        ASSERT_TRUE(covering);
        // This is the precondition that the raise below is measured against: the xlogo window
        // covers the main window before the second start.
        ASSERT_TRUE(Above(covering->Id, main->Id));
        QProcess& second = Start(program);
        ASSERT_TRUE(second.waitForFinished(10000)) << program;
        EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(second.exitCode(), 0) << program;
        EXPECT_EQ(first.state(), QProcess::Running);
        // The second start must bring the running main window above the cover.
        EXPECT_TRUE(Above(main->Id, covering->Id)) << program;
        cover.kill();
        cover.waitForFinished();
    }

    // File, then Exit.
    Click(main->X + 20, main->Y + 8);
    std::optional<TWindow> menu = WaitForWindow(
        first.processId(), [](const TWindow& w) { return !IsMainWindow(w) && w.Height > 100 && w.Width < 300; });
    ASSERT_TRUE(menu) << "File menu not open";
    // Clicks 12 pixels above the bottom of the menu, on its last item, Exit.
    Click(menu->X + 30, menu->Y + menu->Height - 12);
    ASSERT_TRUE(first.waitForFinished(10000));
    EXPECT_EQ(first.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(first.exitCode(), 0);
}

// A logout sends SIGTERM: the program ends as its "Exit" ends it.
TEST_F(ProgramRunTest, SigTerm_EndsTheProgramAsItsExitDoes)
{
    QProcess& p = Start(TESSARO_PROGRAM);
    ASSERT_TRUE(WaitForWindow(p.processId(), IsMainWindow)) << "no main window";
    // QProcess::terminate sends SIGTERM on this platform.
    p.terminate();
    ASSERT_TRUE(p.waitForFinished(10000));
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.exitCode(), 0);
}

TEST_F(ProgramRunTest, LibrariesThatDoNotLoad_WarnAndEndNonZero)
{
    // A damaged installation: the codec library is an empty file.
    const std::string folder = MakeProgramFolder("broken-libav", false, true);
    fs::create_directory(folder + "/LibAV");
    // Flushing the temporary stream creates the library as an empty file.
    std::ofstream(folder + "/LibAV/libavcodec.so.59").flush();
    QProcess& p = Start(folder + "/tessaro");
    ExpectWarningAndFailure(p, "tessaro-libav-broken.png");
}

TEST_F(ProgramRunTest, FormatDatMissing_WarnsAndEndsNonZero)
{
    // Without the catalogue part, the folder lacks format.dat.
    QProcess& p = Start(MakeProgramFolder("no-format-dat", true, false) + "/tessaro");
    ExpectWarningAndFailure(p, "tessaro-format-dat-missing.png");
}

}  // namespace
}  // namespace tessaro

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    // QProcess needs the Qt core application. gtest takes ownership of the environment, which runs
    // SetUp before the first test and TearDown after the last.
    QCoreApplication app(argc, argv);
    ::testing::AddGlobalTestEnvironment(new tessaro::XvfbEnvironment);
    return RUN_ALL_TESTS();
}
