#include "rules/shell/MakerSite.h"

namespace tessaro {

TMakerSite MakerSiteFor(const std::string& host)
{
    std::string base = host;
    if (base.find("://") == std::string::npos)
        base = "https://" + base;
    while (!base.empty() && base.back() == '/')
        base.pop_back();
    // The mail domain: the bare host, without "www.".
    std::string domain = base.substr(base.find("://") + 3);
    domain = domain.substr(0, domain.find_first_of(":/"));
    if (domain.rfind("www.", 0) == 0)
        domain.erase(0, 4);
    return {base + "/", base + "/tessaro/", "MAILTO:support@" + domain};
}

const TMakerSite& MakerSite()
{
    static const TMakerSite site = MakerSiteFor(TESSARO_MAKER_WEB_HOST);
    return site;
}

}  // namespace tessaro
