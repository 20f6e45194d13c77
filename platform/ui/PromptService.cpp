/*
 * ShowFilePrompt gives each prompt to the handler installed with SetPromptHandler, if any.
 * Otherwise it opens a Qt file dialog over the active window. QtFileFilter turns "Name|patterns"
 * pairs into Qt's ";;"-joined filter, and the same entries are used to find the initially selected
 * filter by FilterIndex. A cancelled dialog yields empty paths, which are removed so the call
 * answers false.
 */
#include "platform/ui/PromptService.h"

#include <QApplication>
#include <QFileDialog>

namespace tessaro {
namespace {

TPromptHandler& Handler()
{
    static TPromptHandler handler;
    return handler;
}

bool ShowRealPrompt(const TFilePrompt& p, std::vector<std::string>& chosen)
{
    QWidget* parent = QApplication::activeWindow();
    QString caption = QString::fromStdString(p.Caption);
    QString dir = QString::fromStdString(p.InitialDir);
    // The name is joined to the folder so the dialog opens with it preset; with no folder, the
    // name alone is passed.
    if (!p.FileName.empty())
        dir = dir.isEmpty() ? QString::fromStdString(p.FileName)
                            : dir + "/" + QString::fromStdString(p.FileName);
    QString filter = QString::fromStdString(QtFileFilter(p.Filter));
    const QStringList entries = filter.split(";;");
    // An index out of range, -1 included, leaves initial null, so the dialog picks its own filter.
    QString selected = p.FilterIndex >= 0 && p.FilterIndex < entries.size() ? entries[p.FilterIndex] : QString();
    QString* initial = selected.isEmpty() ? nullptr : &selected;
    QStringList paths;
    switch (p.Kind) {
    case TPromptKind::pkOpenFile: paths << QFileDialog::getOpenFileName(parent, caption, dir, filter, initial); break;
    case TPromptKind::pkOpenFiles: paths = QFileDialog::getOpenFileNames(parent, caption, dir, filter, initial); break;
    case TPromptKind::pkSaveFile: paths << QFileDialog::getSaveFileName(parent, caption, dir, filter, initial); break;
    // A folder prompt ignores Filter and FilterIndex.
    case TPromptKind::pkFolder: paths << QFileDialog::getExistingDirectory(parent, caption, dir); break;
    }
    // The single-path dialogs return an empty string on cancel; removing it leaves chosen empty
    // and the result false.
    paths.removeAll(QString());
    chosen.clear();
    for (const auto& path : paths)
        chosen.push_back(path.toStdString());
    return !chosen.empty();
}

}  // namespace

std::string QtFileFilter(const std::string& filter)
{
    if (filter.empty())
        return {};
    QStringList parts = QString::fromStdString(filter).split('|');
    QStringList entries;
    // Parts are read in pairs, and a trailing unpaired part is dropped: "Video|*.avi|All" gives
    // only "Video (*.avi)".
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QString patterns = parts[i + 1];
        patterns.replace(';', ' ');
        QString name = parts[i];
        // A name that already contains '(' is taken as listing its own patterns and is kept
        // unchanged.
        entries << (name.contains('(') ? name : name + " (" + patterns + ")");
    }
    return entries.join(";;").toStdString();
}

bool ShowFilePrompt(const TFilePrompt& prompt, std::vector<std::string>& chosen)
{
    // A copy, so a handler that calls SetPromptHandler does not destroy itself mid-call.
    TPromptHandler handler = Handler();
    return handler ? handler(prompt, chosen) : ShowRealPrompt(prompt, chosen);
}

TPromptHandler SetPromptHandler(TPromptHandler handler)
{
    // The previous handler is returned so a test can restore it.
    TPromptHandler previous = std::move(Handler());
    Handler() = std::move(handler);
    return previous;
}

}  // namespace tessaro
