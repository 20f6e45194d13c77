// "Uninstall.txt": the list of files and folders the installer wrote into the
// program folder, header line first.
#pragma once

#include <QByteArray>
#include <QString>

#include <optional>
#include <vector>

namespace tessaro::uninstall {

inline constexpr char kListFileName[] = "Uninstall.txt";
inline constexpr char kListHeader[] = "Orvanta Uninstall";

// Splits 8-bit text into lines at LF or CR LF; a last line end adds no empty line.
std::vector<QByteArray> SplitListLines(const QByteArray& text);

// The lines of the list, header included, or nothing when the file cannot be
// read, is empty, or does not start with the header (compared with case).
std::optional<std::vector<QByteArray>> LoadUninstallList(const QString& path);

}  // namespace tessaro::uninstall
