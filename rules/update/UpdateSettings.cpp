/*
 * Builds the update settings once, from the build's server and embedded key, and derives the
 * description URL from the server.
 */
#include "rules/update/UpdateSettings.h"

namespace tessaro {

// Written by the build from the key file setting.
extern const char kUpdatePublicKeyPem[];

TUpdateSettings& UpdateSettings()
{
    static TUpdateSettings settings = [] {
        std::string server = TESSARO_UPDATE_SERVER;
        if (server.find("://") == std::string::npos)
            server = "https://" + server;
        while (!server.empty() && server.back() == '/')
            server.pop_back();
        return TUpdateSettings{server, kUpdatePublicKeyPem};
    }();
    return settings;
}

std::string UpdateDescriptionUrl() { return UpdateSettings().Server + "/update/tessaro/up.txt"; }

}  // namespace tessaro
