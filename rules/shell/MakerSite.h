// The maker's web addresses, all made from one build setting: the host of the
// maker's web site (TESSARO_MAKER_WEB_HOST, which the uninstaller uses too).
#pragma once

#include <string>

namespace tessaro {

struct TMakerSite {
    std::string HomePage;     // "https://www.example.com/"
    std::string ProductPage;  // "https://www.example.com/tessaro/"
    std::string SupportMail;  // "MAILTO:support@example.com"
};

// Host as "www.example.com", optionally with a scheme, a port or a trailing "/".
TMakerSite MakerSiteFor(const std::string& host);
// The site of the build's host.
const TMakerSite& MakerSite();

}  // namespace tessaro
