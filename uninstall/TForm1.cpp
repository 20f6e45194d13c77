/*
 * The uninstaller window. It builds fixed-layout widgets, asks for confirmation and loads the list
 * at creation. On the first timer tick it removes each listed entry and then reports the result.
 * UninstallFailed, set at creation, blocks removal, and removalRan_ lets the removal run only
 * once. Waits are scaled by TimeScale and interleaved with event processing so the labels and
 * progress bar repaint.
 */
#include "uninstall/TForm1.h"

#include "uninstall/EntryRemoval.h"
#include "uninstall/UninstallList.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QShowEvent>
#include <QStyle>
#include <QThread>
#include <QTimer>

namespace tessaro::uninstall {

namespace {

const char kConfirmText[] =
    "Are you sure you want to completely remove Tessaro and all of it's components?";
const char kTipCaption[] = "Tip";
const char kListErrorText[] = "Uninstall error!";
const char kSuccessText[] = "Tessaro was successfully removed from your computer.";

// One failure reads "1 item"; any other count uses the plural. The caller only calls this with a
// nonzero count.
QString PartialRemovalText(int failures)
{
    if (failures == 1)
        return QStringLiteral("Tessaro was removed from your computer, but 1 item could not be removed.");
    return QStringLiteral("Tessaro was removed from your computer, but %1 items could not be removed.")
        .arg(failures);
}

// The parent takes ownership of each label, and every label is 20 pixels high.
QLabel* AddLabel(QWidget* parent, const char* name, const QString& text, int x, int y, int width)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(QLatin1String(name));
    label->setGeometry(x, y, width, 20);
    return label;
}

}  // namespace

TForm1::TForm1(const UninstallEnvironment& environment, QWidget* parent)
    : QWidget(parent), environment_(environment)
{
    // The widgets come first, because FormCreate fills the list box and may close the window.
    CreateComponents();
    FormCreate();
}

void TForm1::CreateComponents()
{
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QLatin1String(kApplicationTitle));
    // Single border with system menu and minimise button.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);
    setFixedSize(450, 210);

    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setGeometry(12, 10, 48, 48);
    Image1->setPixmap(style()->standardIcon(QStyle::SP_TrashIcon).pixmap(48, 48));

    Label1 = AddLabel(this, "Label1", QStringLiteral("Uninstall Status"), 72, 12, 360);
    QFont bold = Label1->font();
    bold.setBold(true);
    Label1->setFont(bold);
    Label2 = AddLabel(this, "Label2",
                      QStringLiteral("Please wait while Tessaro is removed from your computer."),
                      72, 36, 360);
    Label3 = AddLabel(this, "Label3", QStringLiteral("Uninstall Tessaro..."), 20, 78, 410);
    Label30 = AddLabel(this, "Label30", QStringLiteral("/usr/local/tessaro/tessaro"), 20, 100, 410);

    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setGeometry(20, 126, 410, 18);
    ProgressBar1->setTextVisible(false);

    ListBox1 = new QListWidget(this);
    ListBox1->setObjectName(QStringLiteral("ListBox1"));
    ListBox1->setGeometry(20, 150, 100, 40);
    ListBox1->hide();

    Button1 = new QPushButton(QStringLiteral("Cancel"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setGeometry(355, 168, 75, 25);

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setSingleShot(false);
    // Example: a TimeScale of 0.01 gives a 10 ms first tick instead of one second.
    Timer1->setInterval(qRound(1000 * environment_.TimeScale));
    connect(Timer1, &QTimer::timeout, this, &TForm1::Timer1Timer);
}

void TForm1::FormCreate()
{
    UninstallFailed = false;
    // Only a program file named exactly kProgramName asks first; under any other name the removal
    // goes ahead unasked.
    if (QFileInfo(environment_.ProgramPath).fileName() == QLatin1String(kProgramName)) {
        if (!environment_.Dialogs->AskYesNo(QLatin1String(kConfirmText),
                                            QLatin1String(kTipCaption))) {
            // Both flags are needed: UninstallFailed keeps the timer from removing anything, and
            // terminateRequested_ lets RunUninstaller return before the window shows.
            UninstallFailed = true;
            terminateRequested_ = true;
            return;
        }
    }

    UninstallFolder = ProgramFolder(environment_.ProgramPath);
    if (!LoadList()) {
        // This blocks removal, so the timer tick returns at once.
        UninstallFailed = true;
        environment_.Dialogs->Inform(QLatin1String(kListErrorText), QLatin1String(kApplicationTitle),
                                     MessageIcon::None);
        // Not shown yet, so this only hides it; the program still shows the
        // window and ends when the user closes it.
        close();
    }
}

bool TForm1::LoadList()
{
    // Clearing first keeps a second load from appending to the old lines.
    ListBox1->clear();
    const auto lines = LoadUninstallList(UninstallFolder + QLatin1String(kListFileName));
    if (!lines)
        return false;
    // The header lands at row 0, and Timer1Timer skips it.
    for (const QByteArray& line : *lines) {
        auto* item = new QListWidgetItem(QString::fromLocal8Bit(line), ListBox1);
        // Paths are bytes; the raw line is what gets removed.
        item->setData(Qt::UserRole, line);
    }
    return true;
}

void TForm1::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // A restore from the taskbar is a spontaneous show: it starts nothing.
    if (!event->spontaneous())
        FormShow();
}

void TForm1::FormShow()
{
    Timer1->start();
}

void TForm1::Timer1Timer()
{
    // Stopping the timer first, and setting removalRan_ before any events run, keep a nested or
    // later tick from starting a second removal.
    Timer1->stop();
    if (UninstallFailed || removalRan_)
        return;
    removalRan_ = true;

    const int count = ListBox1->count();
    // Rows 1 to count-1 hold the entries. With five lines the bar spans 1 to 4.
    ProgressBar1->setRange(1, count - 1);
    ProgressBar1->reset();
    // Showing the window and pausing briefly let it paint before the first removal.
    show();
    ProcessMessages();
    Sleep(200);

    // The uninstall registration goes first; a missing entry or a failure
    // changes nothing.
    environment_.Remover->RemoveFile(QFile::encodeName(environment_.Settings.DesktopEntryPath()));

    const QByteArray folder = QFile::encodeName(UninstallFolder);
    int failures = 0;
    // The loop starts at 1 to skip the header.
    for (int i = 1; i < count; ++i) {
        try {
            const QByteArray line = ListBox1->item(i)->data(Qt::UserRole).toByteArray();
            const UninstallEntry entry = ParseEntry(line);
            if (entry.Kind == EntryKind::FolderChain) {
                Sleep(1000);
                ProcessMessages();
            } else if (entry.Kind == EntryKind::File) {
                Label30->setText(QString::fromLocal8Bit(line));
            }
            const RemovalResult result = RemoveEntry(*environment_.Remover, entry, folder);
            // Only Failed and Outside count as failures; Absent means the entry was already gone.
            if (result == RemovalResult::Failed || result == RemovalResult::Outside)
                ++failures;
            // The progress is set after the removal, so the bar reaches i once row i is done.
            ProgressBar1->setValue(i);
            if (entry.Kind == EntryKind::File) {
                Sleep(10);
                ProcessMessages();
            }
        } catch (...) {
            // An error skips only its own line, and that line is not removed.
            ++failures;
        }
    }

    // Success is claimed only when nothing listed stayed behind.
    if (failures == 0)
        environment_.Dialogs->Inform(QLatin1String(kSuccessText), QLatin1String(kTipCaption),
                                     MessageIcon::Question);
    else
        environment_.Dialogs->Inform(PartialRemovalText(failures), QLatin1String(kTipCaption),
                                     MessageIcon::Warning);

    // The product page opens whatever the outcome.
    environment_.Pages->OpenPage(environment_.Settings.ProductPage());
    ProcessMessages();
    // Closing the last window ends the message loop, since InitUninstallApplication turned on
    // quit-on-last-window-closed.
    close();
}

void TForm1::closeEvent(QCloseEvent* event)
{
    // FormClose is an empty hook that runs before the base class's handling.
    FormClose();
    QWidget::closeEvent(event);
}

void TForm1::FormClose()
{
}

void TForm1::Sleep(int ms) const
{
    // Example: 10 ms at a TimeScale of 0.01 rounds to 0, so no sleep happens; 1000 ms becomes 10.
    const int scaled = qRound(ms * environment_.TimeScale);
    if (scaled > 0)
        QThread::msleep(static_cast<unsigned long>(scaled));
}

void TForm1::ProcessMessages()
{
    // Runs the pending events once, so painting and input are handled during the long removal on
    // the main thread.
    QCoreApplication::processEvents();
}

}  // namespace tessaro::uninstall
