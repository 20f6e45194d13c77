/*
 * Tests how settings are loaded from an ini file in the program's folder. Without the file the
 * built-in defaults apply; with it, its values override them. Relative folders are resolved
 * against the program's folder, and the product page is built from the host. The folder passed to
 * Load ends in "/", as ProgramFolder gives it.
 */
#include "UninstallFakes.h"
#include "uninstall/UninstallSettings.h"

#include <gtest/gtest.h>

namespace tessaro::uninstall {
namespace {

TEST(UninstallSettings, WithoutIniTheBuiltInValuesApply)
{
    testing::TempTree tree;
    // An empty temporary folder holds no ini, so every field must equal the built-in defaults.
    const UninstallSettings settings = UninstallSettings::Load(QString::fromStdString(tree.Root() + "/"));
    const UninstallSettings defaults = UninstallSettings::Defaults();
    EXPECT_EQ(settings.ApplicationsFolder, defaults.ApplicationsFolder);
    EXPECT_EQ(settings.WebHost, defaults.WebHost);
    // The desktop entry path is the applications folder plus a fixed file name.
    EXPECT_EQ(settings.DesktopEntryPath(), defaults.ApplicationsFolder + QStringLiteral("/tessaro.desktop"));
}

TEST(UninstallSettings, IniBesideTheProgramOverrides)
{
    testing::TempTree tree;
    const QString folder = QString::fromStdString(tree.Root() + "/");
    tree.MakeFile("Uninstall.ini", "[Setup]\nApplicationsFolder=/home/u/.local/share/applications\n"
                                   "WebHost=www.example.com\n");
    UninstallSettings settings = UninstallSettings::Load(folder);
    EXPECT_EQ(settings.DesktopEntryPath(),
              QStringLiteral("/home/u/.local/share/applications/tessaro.desktop"));
    EXPECT_EQ(settings.ProductPage(), QUrl(QStringLiteral("https://www.example.com/tessaro/")));

    // Relative to the program's folder; an empty value keeps its default.
    tree.MakeFile("Uninstall.ini", "[Setup]\nApplicationsFolder=apps/\nWebHost=\n");
    // "apps/" is joined to the program folder with no doubled slash before the file name.
    settings = UninstallSettings::Load(folder);
    EXPECT_EQ(settings.DesktopEntryPath(), folder + QStringLiteral("apps/tessaro.desktop"));
    // An empty WebHost falls back to the default rather than leaving the host empty.
    EXPECT_EQ(settings.WebHost, UninstallSettings::Defaults().WebHost);
}

TEST(UninstallSettings, ProductPagePathIsFixed)
{
    struct Case {
        const char* host;
        const char* page;
    };
    // A host without a scheme gets https, and an explicit http or https is kept. A trailing slash
    // on the host does not double before the fixed path.
    const Case cases[] = {
        {"www.example.com", "https://www.example.com/tessaro/"},
        {"www.example.com/", "https://www.example.com/tessaro/"},
        {"http://example.org", "http://example.org/tessaro/"},
        {"https://example.org/", "https://example.org/tessaro/"},
    };
    for (const Case& c : cases) {
        // The settings are built directly from a folder and a host, so no ini is read.
        UninstallSettings settings{QStringLiteral("/apps"), QString::fromLatin1(c.host)};
        EXPECT_EQ(settings.ProductPage().toString(), QString::fromLatin1(c.page)) << c.host;
    }
}

}  // namespace
}  // namespace tessaro::uninstall
