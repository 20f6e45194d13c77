/*
 * Reads the list file whole and splits it into byte lines. The loader refuses an unreadable file
 * and any file whose first line is not exactly the header.
 */
#include "uninstall/UninstallList.h"

#include <QFile>

namespace tessaro::uninstall {

std::vector<QByteArray> SplitListLines(const QByteArray& text)
{
    std::vector<QByteArray> lines;
    qsizetype start = 0;
    while (start < text.size()) {
        qsizetype end = text.indexOf('\n', start);
        if (end < 0)
            end = text.size();
        QByteArray line = text.mid(start, end - start);
        if (line.endsWith('\r'))
            line.chop(1);
        lines.push_back(std::move(line));
        // Start moves past the LF. When no LF remained, end is the size, and this ends the loop.
        start = end + 1;
    }
    return lines;
}

std::optional<std::vector<QByteArray>> LoadUninstallList(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    std::vector<QByteArray> lines = SplitListLines(file.readAll());
    // A read error that open did not report still refuses the list.
    if (file.error() != QFileDevice::NoError)
        return std::nullopt;
    if (lines.empty() || lines.front() != kListHeader)
        return std::nullopt;
    return lines;
}

}  // namespace tessaro::uninstall
