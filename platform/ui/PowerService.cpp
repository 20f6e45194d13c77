/*
 * Sends logind's Reboot and PowerOff calls over the system bus without waiting for an answer,
 * unless a test has installed its own service through SetPowerService. In that case PowerService
 * hands back the installed one. Installed keeps that pointer in a function-local static shared by
 * both functions, and null there means logind.
 */
#include "platform/ui/PowerService.h"

#include <QDBusConnection>
#include <QDBusMessage>

namespace tessaro {
namespace {

class TLogindPowerService : public IPowerService {
public:
    bool Reboot() override { return Send("Reboot"); }
    bool PowerOff() override { return Send("PowerOff"); }

private:
    // Sent without waiting: a reboot may not answer before the program ends.
    static bool Send(const char* method)
    {
        QDBusConnection bus = QDBusConnection::systemBus();
        if (!bus.isConnected())
            return false;
        QDBusMessage call = QDBusMessage::createMethodCall("org.freedesktop.login1", "/org/freedesktop/login1",
                                                           "org.freedesktop.login1.Manager", method);
        call << false;  // interactive: no password prompt
        // True only means the message was queued on the bus, not that logind accepted it.
        return bus.send(call);
    }
};

// A reference to the static slot, so SetPowerService can assign through it.
IPowerService*& Installed()
{
    static IPowerService* service = nullptr;
    return service;
}

}  // namespace

IPowerService& PowerService()
{
    static TLogindPowerService logind;
    return Installed() ? *Installed() : logind;
}

// Takes no ownership and deletes nothing. The caller keeps the returned pointer to restore it
// later.
IPowerService* SetPowerService(IPowerService* service)
{
    IPowerService* before = Installed();
    Installed() = service;
    return before;
}

}  // namespace tessaro
