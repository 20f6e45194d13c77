#include "rules/shell/MakerSite.h"

#include <gtest/gtest.h>

namespace tessaro {
namespace {

TEST(MakerSiteTest, AddressesFromTheHost)
{
    struct Case {
        const char* host;
        const char* home;
        const char* product;
        const char* mail;
    };
    const Case cases[] = {
        {"www.example.com", "https://www.example.com/", "https://www.example.com/tessaro/",
         "MAILTO:support@example.com"},
        {"example.com/", "https://example.com/", "https://example.com/tessaro/", "MAILTO:support@example.com"},
        {"http://www.example.org:8080", "http://www.example.org:8080/", "http://www.example.org:8080/tessaro/",
         "MAILTO:support@example.org"},
    };
    for (const Case& c : cases) {
        const TMakerSite site = MakerSiteFor(c.host);
        EXPECT_EQ(site.HomePage, c.home) << c.host;
        EXPECT_EQ(site.ProductPage, c.product) << c.host;
        EXPECT_EQ(site.SupportMail, c.mail) << c.host;
    }
}

}  // namespace
}  // namespace tessaro
