// The update server and the publisher's signing key, settings of the build
// (TESSARO_UPDATE_SERVER, by default the maker's web host, and the PEM file
// TESSARO_UPDATE_PUBLIC_KEY_FILE). Tests point both elsewhere.
#pragma once

#include <string>

namespace tessaro {

struct TUpdateSettings {
    std::string Server;        // "https://www.example.com", no trailing "/"
    std::string PublicKeyPem;  // empty: no download of a program can verify
};

TUpdateSettings& UpdateSettings();

// The server's "up.txt".
std::string UpdateDescriptionUrl();

}  // namespace tessaro
