// Where the uninstaller finds the product's desktop entry and the maker's
// web site. Built-in values come from the build; an optional "Uninstall.ini"
// beside the program ([Setup] ApplicationsFolder=, WebHost=) overrides them,
// so an installer that used another prefix can say so next to the list.
#pragma once

#include <QString>
#include <QUrl>

namespace tessaro::uninstall {

inline constexpr char kSettingsFileName[] = "Uninstall.ini";
inline constexpr char kDesktopEntryName[] = "tessaro.desktop";
inline constexpr char kProductPagePath[] = "/tessaro/";

struct UninstallSettings {
    QString ApplicationsFolder;  // the system applications folder
    QString WebHost;             // "www.example.com", optionally with a scheme

    static UninstallSettings Defaults();
    // programFolder ends in "/". A value left empty keeps its default; a
    // relative applications folder is taken relative to the program folder.
    static UninstallSettings Load(const QString& programFolder);

    QString DesktopEntryPath() const;
    QUrl ProductPage() const;
};

}  // namespace tessaro::uninstall
