/*
 * Builds a fixed 800×470 main window from picture buttons, labels, skin controls, a task tree and
 * a profile bar, each placed at absolute coordinates and given an object name. Only a few controls
 * do anything: File > Exit closes the window, Help opens Help.html in the program folder, and the
 * Open button opens whatever folder the folder edit shows. The player buttons, seek slider, remove
 * and run buttons start disabled, and the profile bar is drawn once with a fixed caption and
 * category.
 */
#include "app/PlaceholderMainWindow.h"

#include <QLabel>
#include <QMenuBar>
#include <QPainter>
#include <QTreeWidget>

#include "app/controls/ZofButton.h"
#include "app/controls/ZofImage.h"
#include "platform/ui/ProgramFolder.h"
#include "platform/ui/ShellService.h"
#include "platform/ui/SkinControls.h"
#include "resources/ProgramPictures.h"

namespace tessaro {
namespace {

TZofButton* PictureButton(QWidget* parent, const char* form, const char* name, const char* spoken, int x,
                          int y, bool enabled = true)
{
    auto* button = new TZofButton(parent, name);
    button->setAccessibleName(spoken);
    // The picture is looked up by form and name. For example, form "main" with name
    // "ZofButton_add" gives "buttons/main/ZofButton_add".
    button->SetPicture(ProgramPicture(QString("buttons/%1/%2").arg(form, name)));
    button->move(x, y);
    button->setEnabled(enabled);
    return button;
}

QLabel* Label(QWidget* parent, const QString& name, const QString& text, int x, int y)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    label->move(x, y);
    label->adjustSize();
    return label;
}

QImage ProfileBarPicture(const QString& caption, int category)
{
    QImage states = ProgramPicture("profile/profile_bak");
    // The top 489×21 strip of the states picture is the bar's background. The caption is written
    // in near-white from x 25.
    QImage bar = states.copy(0, 0, 489, 21).convertToFormat(QImage::Format_RGB32);
    QPainter p(&bar);
    p.setPen(QColor(248, 248, 248));
    p.drawText(QRect(25, 3, 440, 16), Qt::AlignLeft | Qt::AlignVCenter, caption);
    // The image list is indexed from zero, so category 11 takes index 10.
    p.drawImage(5, 2, ProgramListImage("ImageList3", category - 1));
    return bar;
}

}  // namespace

TPlaceholderMainWindow::TPlaceholderMainWindow(QWidget* parent) : QMainWindow(parent)
{
    setObjectName("Form1");
    setWindowTitle("Tessaro");
    setFixedSize(800, 470);

    QMenu* file = menuBar()->addMenu("File");
    file->addAction("Exit", this, [this] { close(); });
    QMenu* help = menuBar()->addMenu("Help");
    help->addAction("Help", this, [] { ShellOpen(ProgramFolder() + "Help.html"); });

    auto* client = new QWidget(this);
    setCentralWidget(client);

    // The player panel on the left.
    auto* panel = new QWidget(client);
    panel->setObjectName("Panel1");
    panel->setGeometry(10, 23, 280, 209);
    panel->setStyleSheet("background: black;");
    auto* seek = new TSkinSlider("bsSkinSlider2", client);
    seek->setGeometry(15, 240, 270, 16);
    seek->setRange(0, 270);
    seek->setEnabled(false);
    Label(client, "Label8", "00:00:00.000", 60, 262);
    Label(client, "Label9", "/", 142, 262);
    Label(client, "Label7", "00:00:00.000", 152, 262);
    // The four player buttons sit 34 apart from x 12, which leaves x at 148 for the
    // snapshot-folder button.
    int x = 12;
    const std::pair<const char*, const char*> player[] = {
        {"ZofButton_play", "Play"}, {"ZofButton_pause", "Pause"}, {"ZofButton_stop", "Stop"},
        {"ZofButton_shot", "Snapshot"}};
    for (const auto& [name, spoken] : player) {
        PictureButton(client, "main", name, spoken, x, 284, false);
        x += 34;
    }
    PictureButton(client, "main", "ZofButton_open", "Open snapshot folder", x, 284);
    auto* soundOn = new QLabel(client);
    soundOn->setObjectName("SOUND_ON");
    soundOn->setPixmap(QPixmap::fromImage(ProgramPicture("player/SOUND_ON")));
    soundOn->setGeometry(188, 289, 18, 16);
    auto* volume = new TSkinSlider("SOUND_VOL", client);
    volume->setGeometry(210, 289, 76, 16);
    // Volume runs from 0 to 128 and starts at full.
    volume->setRange(0, 128);
    volume->setValue(128);

    // The task list with the start picture over it while it is empty.
    auto* tree = new QTreeWidget(client);
    tree->setObjectName("Tree1");
    tree->setGeometry(299, 23, 490, 300);
    tree->setHeaderLabels({"Name", "Duration", "Profile", "State"});
    auto* logo = new QLabel(client);
    logo->setObjectName("MAIN_LOGO");
    logo->setPixmap(QPixmap::fromImage(ProgramPicture("main/MAIN_LOGO")));
    logo->setGeometry(304, 40, 480, 280);
    TZofButton* add = PictureButton(logo, "main", "ZofButton_add", "Add files", 0, 0);
    // The add button is a child of the logo, centred across it and 190 below its top, so it shows
    // and hides with the logo.
    add->move((logo->width() - add->width()) / 2, 190);

    // The command row and the profile and folder rows.
    PictureButton(client, "main", "ZofButton_ADD1", "Add files", 299, 333);
    PictureButton(client, "main", "ZofButton_remove", "Remove", 388, 333, false);
    Label(client, "Label_profile", "Output Profile:", 12, 384);
    auto* bar = new TZofImage(client, "profile_bar");
    bar->setGeometry(110, 380, 488, 21);
    bar->SetPicture(ProfileBarPicture("Common Video", 11));
    Label(client, "Label_folder", "Outpur Folder:", 12, 418);
    auto* folder = new TSkinEdit("video_name1", client);
    folder->setReadOnly(true);
    folder->setGeometry(110, 414, 410, 24);
    folder->setText(QString::fromStdString(ProgramFolder() + "Output"));
    PictureButton(client, "main", "ZofButton5", "Choose output folder", 526, 415);
    auto* open = new TSkinButton("bsSkinButton1", "Open", client);
    open->setGeometry(558, 414, 60, 25);
    // The folder is read from the edit at the moment of the click, not when the button is built.
    open->OnClick = [folder](QObject*) { ShellOpen(folder->text().toStdString()); };
    TZofButton* run = PictureButton(client, "main", "ZofButton_RUN", "Start conversion", 0, 0, false);
    // The run button is placed 14 pixels from the right edge of the 800-pixel window.
    run->move(800 - run->width() - 14, 384);
}

}  // namespace tessaro
