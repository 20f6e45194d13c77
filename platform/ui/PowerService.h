// Restarting and shutting down the computer: systemd-logind's Reboot and
// PowerOff over the system bus, without asking the user (the system's policy
// decides). Tests put a service of their own in its place, or point the
// system bus at a mocked logind.
#pragma once

namespace tessaro {

class IPowerService {
public:
    virtual ~IPowerService() = default;
    // True when the request was sent; the answer is not awaited.
    virtual bool Reboot() = 0;
    virtual bool PowerOff() = 0;
};

// The service in force: logind unless a test installed another.
IPowerService& PowerService();
// Installs Service (null: logind again); answers the one installed before.
IPowerService* SetPowerService(IPowerService* service);

}  // namespace tessaro
