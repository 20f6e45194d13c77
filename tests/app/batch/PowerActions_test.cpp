// Restart and shut down after a batch, against python3-dbusmock's logind on
// the private bus of dbus-run-session (the system bus address points there).
#include "support/window/BatchWindowFixture.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusServiceWatcher>
#include <QEventLoop>
#include <QProcess>

#include <cstdlib>

#include "app/batch/ProgressWindow.h"
#include "platform/ui/ModalResult.h"

namespace tessaro::test {
namespace {

// The logind service name and object path are used to watch for the mock's registration and to
// address its calls; the mock interface carries the GetCalls and ClearCalls calls that read and
// empty the mock's log.
constexpr const char* kLogind = "org.freedesktop.login1";
constexpr const char* kLogindPath = "/org/freedesktop/login1";
constexpr const char* kMockInterface = "org.freedesktop.DBus.Mock";

// Starts the mocked logind before the window fixture is set up, so that the tests can check which
// logind methods a finished batch called.
class PowerActionsTest : public BatchWindowTest {
protected:
    void SetUp() override
    {
        const char* session = std::getenv("DBUS_SESSION_BUS_ADDRESS");
        ASSERT_NE(session, nullptr) << "run under dbus-run-session";
        // The process's system bus is pointed at the session bus before systemBus() is first used,
        // so the program's logind requests reach the mock.
        setenv("DBUS_SYSTEM_BUS_ADDRESS", session, 1);
        QDBusConnection bus = QDBusConnection::systemBus();
        ASSERT_TRUE(bus.isConnected());
        // The watcher and the loop are ready before the mock starts, so a registration that comes
        // right after the start is not missed.
        QDBusServiceWatcher watcher(kLogind, bus, QDBusServiceWatcher::WatchForRegistration);
        QEventLoop registered;
        QObject::connect(&watcher, &QDBusServiceWatcher::serviceRegistered, &registered, &QEventLoop::quit);
        mock_.setProcessChannelMode(QProcess::ForwardedChannels);
        mock_.start("/usr/bin/python3", {"-m", "dbusmock", "--template", "logind"});
        ASSERT_TRUE(mock_.waitForStarted());
        // A mock that exits also ends the wait, so a failed start fails the assertion below
        // instead of hanging the test.
        QObject::connect(&mock_, &QProcess::finished, &registered, &QEventLoop::quit);
        if (!bus.interface()->isServiceRegistered(kLogind))
            registered.exec();
        ASSERT_TRUE(bus.interface()->isServiceRegistered(kLogind)) << "the mocked logind did not start";
        // The window is created only once logind answers.
        BatchWindowTest::SetUp();
    }
    void TearDown() override
    {
        // The window goes first, while the mock still replies to anything its close sends.
        BatchWindowTest::TearDown();
        mock_.kill();
        mock_.waitForFinished();
    }

    // The methods the mock saw, in order (a call of its own, so every request
    // sent before it has arrived).
    std::vector<std::string> Calls()
    {
        QDBusMessage call = QDBusMessage::createMethodCall(kLogind, kLogindPath, kMockInterface, "GetCalls");
        QDBusMessage reply = QDBusConnection::systemBus().call(call);
        std::vector<std::string> names;
        if (reply.type() != QDBusMessage::ReplyMessage) {
            ADD_FAILURE() << reply.errorMessage().toStdString();
            return names;
        }
        // Each entry of the log is a structure that starts with a timestamp and a method name;
        // only those two are read, and endStructure skips the remaining field.
        const QDBusArgument calls = reply.arguments().at(0).value<QDBusArgument>();
        calls.beginArray();
        while (!calls.atEnd()) {
            calls.beginStructure();
            qulonglong time = 0;
            QString method;
            QDBusVariant args;
            calls >> time >> method;
            calls.endStructure();
            names.push_back(method.toStdString());
        }
        calls.endArray();
        return names;
    }

    void ClearCalls()
    {
        // A blocking call, so the log is empty before the next batch starts.
        QDBusConnection::systemBus().call(
            QDBusMessage::createMethodCall(kLogind, kLogindPath, kMockInterface, "ClearCalls"));
    }

    QProcess mock_;
};

TEST_F(PowerActionsTest, RestartAndShutDownCallLogindOnce)
{
    // These actions leave the window at "Finish"; the mock's report of the
    // call closes it, as the user would.
    ASSERT_TRUE(QDBusConnection::systemBus().connect(kLogind, kLogindPath, kMockInterface, "MethodCalled",
                                                     Form_Convert, SLOT(close())));
    AddFiles({"mpeg4_mp3.avi"});
    const struct {
        int action;
        const char* method;
    } cases[] = {{4, "Reboot"}, {5, "PowerOff"}};
    for (const auto& c : cases) {
        ClearCalls();
        // The first round left the task "Done", so it is set back to "Ready" to run again.
        Task(0).State = "Ready";
        Form_Preferences->ComboBox1->setCurrentIndex(c.action);
        StartBatch();
        EXPECT_EQ(Form_Convert->Button_SP->text(), "Finish");
        EXPECT_EQ(Calls(), std::vector<std::string>{c.method});
    }
}

TEST_F(PowerActionsTest, NothingIsCalledWhenTheUserStoppedTheBatch)
{
    AddFiles({"mpeg4_mp3.avi", "mpeg2_mp2.mpg"});
    Form_Preferences->ComboBox1->setCurrentIndex(5);
    // Cancelling and confirming the stop question ends the batch before its power action.
    StartBatch([this](TForm_Convert& w) {
        script->ExpectMessage(kStopQuestionText, mrOk);
        w.Button_cancelClick(w.Button_cancel);
        return mrNone;
    });
    EXPECT_TRUE(Calls().empty());
}

}  // namespace
}  // namespace tessaro::test
