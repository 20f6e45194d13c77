/*
 * Works out where the uninstaller looks for the desktop entry and the product page. Defaults
 * starts from build-time values, Load overlays any non-empty [Setup] values from the INI file, and
 * the two accessors build the final path and URL from the result.
 */
#include "uninstall/UninstallSettings.h"

#include <QFileInfo>
#include <QSettings>

namespace tessaro::uninstall {

UninstallSettings UninstallSettings::Defaults()
{
    return {QStringLiteral(TESSARO_UNINSTALL_APPLICATIONS_DIR),
            QStringLiteral(TESSARO_MAKER_WEB_HOST)};
}

UninstallSettings UninstallSettings::Load(const QString& programFolder)
{
    UninstallSettings settings = Defaults();
    // The file name is appended directly, so programFolder must already end in "/".
    const QString path = programFolder + QLatin1String(kSettingsFileName);
    if (!QFileInfo::exists(path))
        return settings;

    QSettings ini(path, QSettings::IniFormat);
    ini.beginGroup(QStringLiteral("Setup"));
    const QString folder = ini.value(QStringLiteral("ApplicationsFolder")).toString().trimmed();
    const QString host = ini.value(QStringLiteral("WebHost")).toString().trimmed();
    ini.endGroup();

    if (!folder.isEmpty())
        settings.ApplicationsFolder = folder.startsWith(u'/') ? folder : programFolder + folder;
    if (!host.isEmpty())
        settings.WebHost = host;
    return settings;
}

QString UninstallSettings::DesktopEntryPath() const
{
    QString folder = ApplicationsFolder;
    if (!folder.endsWith(u'/'))
        folder += u'/';
    return folder + QLatin1String(kDesktopEntryName);
}

QUrl UninstallSettings::ProductPage() const
{
    QString base = WebHost;
    if (!base.contains(QLatin1String("://")))
        base.prepend(QLatin1String("https://"));
    while (base.endsWith(u'/'))
        base.chop(1);
    return QUrl(base + QLatin1String(kProductPagePath));
}

}  // namespace tessaro::uninstall
