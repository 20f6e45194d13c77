/*
 * Checks that the converter's maker site and the uninstaller's default settings name the same
 * product page address.
 */
#include "rules/shell/MakerSite.h"

#include <gtest/gtest.h>

#include "uninstall/UninstallSettings.h"

namespace tessaro {
namespace {

TEST(MakerSiteTest, ConverterAndUninstallerShareTheHost)
{
    const QUrl uninstallerPage = uninstall::UninstallSettings::Defaults().ProductPage();
    EXPECT_EQ(MakerSite().ProductPage, uninstallerPage.toString().toStdString());
}

}  // namespace
}  // namespace tessaro
