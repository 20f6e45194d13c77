/*
 * Builds the main window's layout in one pass from the constructor: menus and pop-ups, the player
 * panel, the task list with its start logo, the two rows of settings, the output rows, two timers
 * and the tray icon. Each part is made by its own Create method, called in a fixed order on one
 * central widget. Menu, timer, tray, selection and window events reach the handlers through
 * CallHandler, while most widget callbacks call their handler directly. Every widget has a parent
 * that owns it, except the tray menu, which the destructor deletes.
 */
#include "forms/Form1.h"

#include <QActionGroup>
#include <QCloseEvent>
#include <QMenuBar>
#include <QShowEvent>

#include "platform/ui/Application.h"
#include "resources/ProgramPictures.h"

namespace tessaro {
namespace {

// The window size is fixed, and the run button's x is derived from the width: 800 - 134 = 666.
constexpr int kWindowWidth = 800;
constexpr int kWindowHeight = 540;

// The button's object name doubles as its picture's key: "ZofButton_shot" loads
// "buttons/main/ZofButton_shot". The spoken text becomes the accessible name. Only the position is
// set here.
TZofButton* PictureButton(QWidget* parent, const char* name, const char* spoken, int x, int y)
{
    auto* button = new TZofButton(parent, name);
    button->setAccessibleName(spoken);
    button->SetPicture(ProgramPicture(QString("buttons/main/%1").arg(name)));
    button->move(x, y);
    return button;
}

// A width above 0 gives a fixed 18-pixel-high box of that width; 0, the default, lets adjustSize
// fit the box to the text.
QLabel* AddLabel(QWidget* parent, const char* name, const QString& text, int x, int y, int w = 0)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    label->move(x, y);
    if (w > 0)
        label->resize(w, 18);
    else
        label->adjustSize();
    return label;
}

// Every combo box gets the same height of 22; only x, y and the width vary.
TSkinComboBox* AddCombo(QWidget* parent, const char* name, int x, int y, int w)
{
    auto* combo = new TSkinComboBox(name, parent);
    combo->setGeometry(x, y, w, 22);
    combo->FitItems();
    return combo;
}

}  // namespace

TForm1Layout::TForm1Layout(QWidget* parent) : QMainWindow(parent) { CreateComponents(); }

// Only the tray menu is freed by hand, because it is made without a parent (see CreateMenus);
// every other widget goes with its parent.
TForm1Layout::~TForm1Layout() { delete TrayPopupMenu2; }

// The menus come first, then the central widget's children, panel by panel; each Create method
// takes the central widget as its parent.
void TForm1Layout::CreateComponents()
{
    setObjectName("Form1");
    setWindowTitle("Tessaro");
    setFixedSize(kWindowWidth, kWindowHeight);
    CreateMenus();
    auto* client = new QWidget(this);
    client->setObjectName("Client");
    setCentralWidget(client);
    CreatePlayerPanel(client);
    CreateTaskList(client);
    CreateSettingsPanel(client);
    CreateBottomRows(client);

    // Both timers get their intervals (500 ms and 1000 ms) but are not started here.
    Timer_merge = new QTimer(this);
    Timer_merge->setObjectName("Timer_merge");
    Timer_merge->setInterval(500);
    connect(Timer_merge, &QTimer::timeout, this, [this] { CallHandler([this] { Timer_mergeTimer(Timer_merge); }); });
    Timer_close = new QTimer(this);
    Timer_close->setObjectName("Timer_close");
    Timer_close->setInterval(1000);
    connect(Timer_close, &QTimer::timeout, this, [this] { CallHandler([this] { Timer_closeTimer(Timer_close); }); });

    // The two dialogs are held by value, so only their kind and caption are set here.
    OpenDialog1.Kind = TPromptKind::pkOpenFiles;
    OpenDialog1.Caption = "Add Files";
    FolderBrowseDlg1.Kind = TPromptKind::pkFolder;
}

void TForm1Layout::CreateMenus()
{
    // Each menu item runs its handler through CallHandler, as every handler does.
    auto item = [this](QMenu* menu, const char* name, const QString& caption, void (TForm1Layout::*handler)(QObject*)) {
        // The QAction is captured and passed as the handler's sender, so a handler can tell which
        // item fired it.
        QAction* action = menu->addAction(caption);
        action->setObjectName(name);
        connect(action, &QAction::triggered, this,
                [this, action, handler] { CallHandler([&] { (this->*handler)(action); }); });
        return action;
    };
    auto menu = [this](QMenu* parent, const char* name, const QString& caption) {
        // A null parent puts the menu on the menu bar; otherwise it becomes a submenu of that
        // parent.
        QMenu* m = parent ? parent->addMenu(caption) : menuBar()->addMenu(caption);
        m->setObjectName(name);
        return m;
    };

    File1 = menu(nullptr, "File1", "File");
    N1231 = item(File1, "N1231", "Add Files", &TForm1Layout::N1231Click);
    N34531 = item(File1, "N34531", "Add Folder", &TForm1Layout::N34531Click);
    File1->addSeparator();
    Information1 = item(File1, "Information1", "Information", &TForm1Layout::Information1Click);
    Saveprofileas1 = item(File1, "Saveprofileas1", "Save profile as...", &TForm1Layout::Saveprofileas1Click);
    N5671 = item(File1, "N5671", "Preferences...", &TForm1Layout::N5671Click);
    File1->addSeparator();
    Exit1 = item(File1, "Exit1", "Exit", &TForm1Layout::Exit1Click);

    Edit1 = menu(nullptr, "Edit1", "Edit");
    Remove2 = item(Edit1, "Remove2", "Remove", &TForm1Layout::Remove2Click);
    Clear1 = item(Edit1, "Clear1", "Clear", &TForm1Layout::Clear1Click);
    SelectAll1 = item(Edit1, "SelectAll1", "Select All", &TForm1Layout::SelectAll1Click);
    Edit1->addSeparator();
    CheckAll1 = item(Edit1, "CheckAll1", "Check All", &TForm1Layout::CheckAll1Click);
    UncheckAll1 = item(Edit1, "UncheckAll1", "Uncheck All", &TForm1Layout::UncheckAll1Click);
    Edit1->addSeparator();
    ProfileSettings1 = item(Edit1, "ProfileSettings1", "Profile Settings", &TForm1Layout::ProfileSettings1Click);

    Tools1 = menu(nullptr, "Tools1", "Tools");
    casdf1 = item(Tools1, "casdf1", "Add Profile", &TForm1Layout::casdf1Click);
    Tools1->addSeparator();
    Effects1 = item(Tools1, "Effects1", "Effects", &TForm1Layout::Effects1Click);
    Clip1 = item(Tools1, "Clip1", "Clip", &TForm1Layout::Clip1Click);
    Crop1 = item(Tools1, "Crop1", "Crop", &TForm1Layout::Crop1Click);
    Merge1 = item(Tools1, "Merge1", "Merge", &TForm1Layout::Merge1Click);

    Actions1 = menu(nullptr, "Actions1", "Actions");
    StartConversion1 = item(Actions1, "StartConversion1", "Start Conversion", &TForm1Layout::StartConversion1Click);
    Actions1->addSeparator();
    AfterDone1 = menu(Actions1, "AfterDone1", "After Done");
    // The group is exclusive, so checking one "After Done" choice clears the one before.
    AfterDoneGroup = new QActionGroup(this);
    AfterDoneGroup->setExclusive(true);
    auto radio = [&](const char* name, const char* caption, void (TForm1Layout::*handler)(QObject*)) {
        QAction* a = item(AfterDone1, name, caption, handler);
        a->setCheckable(true);
        AfterDoneGroup->addAction(a);
        return a;
    };
    NoActions1 = radio("NoActions1", "No Action", &TForm1Layout::NoActions1Click);
    Exit3 = radio("Exit3", "Exit", &TForm1Layout::Exit3Click);
    OpenDestinationFolder1 =
        radio("OpenDestinationFolder1", "Open Destination Folder", &TForm1Layout::OpenDestinationFolder1Click);
    ExitandOpenDestinaltionFolder1 = radio("ExitandOpenDestinaltionFolder1", "Exit and Open Destination Folder",
                                           &TForm1Layout::ExitandOpenDestinaltionFolder1Click);
    RestartComputer1 = radio("RestartComputer1", "Restart Computer", &TForm1Layout::RestartComputer1Click);
    ShutDown1 = radio("ShutDown1", "Shut Down", &TForm1Layout::ShutDown1Click);
    // setChecked emits toggled, not triggered, so NoActions1Click does not run at start-up.
    NoActions1->setChecked(true);

    Help1 = menu(nullptr, "Help1", "Help");
    HomePage1 = item(Help1, "HomePage1", "Home Page", &TForm1Layout::HomePage1Click);
    ProductPage1 = item(Help1, "ProductPage1", "Product Page", &TForm1Layout::ProductPage1Click);
    Help2 = item(Help1, "Help2", "Help", &TForm1Layout::Help2Click);
    Email1 = item(Help1, "Email1", "Email", &TForm1Layout::Email1Click);
    About1 = item(Help1, "About1", "About", &TForm1Layout::About1Click);

    TreePopupMenu = new QMenu(this);
    TreePopupMenu->setObjectName("TreePopupMenu");
    ChangeProfile1 = item(TreePopupMenu, "ChangeProfile1", "Change Profile", &TForm1Layout::ChangeProfile1Click);
    Effect1 = item(TreePopupMenu, "Effect1", "Add Effect", &TForm1Layout::Effect1Click);
    AddClip1 = item(TreePopupMenu, "AddClip1", "Add Clip", &TForm1Layout::AddClip1Click);
    AddCrop1 = item(TreePopupMenu, "AddCrop1", "Add Crop", &TForm1Layout::AddCrop1Click);
    TreePopupMenu->addSeparator();
    Remove1 = item(TreePopupMenu, "Remove1", "Remove", &TForm1Layout::Remove1Click);
    INFO1 = item(TreePopupMenu, "INFO1", "Information", &TForm1Layout::INFO1Click);
    TreePopupMenu->addSeparator();
    Clear2 = item(TreePopupMenu, "Clear2", "Clear", &TForm1Layout::Clear2Click);
    CheckAll2 = item(TreePopupMenu, "CheckAll2", "Check All", &TForm1Layout::CheckAll2Click);
    UncheckAll2 = item(TreePopupMenu, "UncheckAll2", "Uncheck All", &TForm1Layout::UncheckAll2Click);

    // The profile menu is drawn by the owner: its size and painting requests go straight to
    // MYMeasureItem and MYDrawItem, without CallHandler.
    PROMenu = new TProfileMenu("PROMenu", this);
    PROMenu->OnMeasureItem = [this](QAction* a, int& w, int& h) { MYMeasureItem(a, w, h); };
    PROMenu->OnDrawItem = [this](QAction* a, QPainter& c, const QRect& r, bool s) { MYDrawItem(a, c, r, s); };

    // No parent: the progress window disables the main window for the batch,
    // and with it every child widget, while the tray menu must work then.
    TrayPopupMenu2 = new QMenu;
    TrayPopupMenu2->setObjectName("TrayPopupMenu2");
    OpenWindow1 = item(TrayPopupMenu2, "OpenWindow1", "Open Window", &TForm1Layout::OpenWindow1Click);
    Pause1 = item(TrayPopupMenu2, "Pause1", "Pause", &TForm1Layout::Pause1Click);
    Exit2 = item(TrayPopupMenu2, "Exit2", "Exit", &TForm1Layout::Exit2Click);
    TrayIcon1 = new QSystemTrayIcon(this);
    TrayIcon1->setObjectName("TrayIcon1");
    TrayIcon1->setIcon(ProgramIcon(ProgramListImage("Tray_icon", 0)));
    // A double click calls only TrayIcon1DblClick; a click, a context request or a middle click
    // each call the down handler and then the up handler. Other reasons are ignored.
    connect(TrayIcon1, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::DoubleClick) {
            CallHandler([this] { TrayIcon1DblClick(TrayIcon1); });
        } else if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::Context ||
                   reason == QSystemTrayIcon::MiddleClick) {
            // Qt reports a click once it is over: down and up together.
            CallHandler([this] { TrayIcon1MouseDown(TrayIcon1); });
            CallHandler([this] { TrayIcon1MouseUp(TrayIcon1); });
        }
    });
}

void TForm1Layout::CreatePlayerPanel(QWidget* client)
{
    // The player host has the same 280 × 209 size as the band dialogs' pictures, and the controls
    // below it are placed in rows under it at y 240, 262 and 284.
    Panel1 = new TPlayerHostPanel(client);
    Panel1->setObjectName("Panel1");
    Panel1->setGeometry(10, 23, 280, 209);

    CreateSeekSlider(client, QRect(15, 240, 270, 16));
    CreateTimeLabels(client, 60, 262);
    CreateTransportButtons(client, 12, 284);
    // The snapshot button starts disabled; the open-folder button next to it does not.
    ZofButton_shot = PictureButton(client, "ZofButton_shot", "Snapshot", 114, 284);
    ZofButton_shot->setEnabled(false);
    ZofButton_shot->OnClick = [this](QObject* s) { ZofButton_shotClick(s); };
    ZofButton_open = PictureButton(client, "ZofButton_open", "Open snapshot folder", 148, 284);
    ZofButton_open->OnClick = [this](QObject* s) { ZofButton_openClick(s); };
    CreateSoundControls(client, 188, 289);
}

void TForm1Layout::CreateTaskList(QWidget* client)
{
    Tree1 = new TTaskTree("Tree1", client);
    Tree1->setGeometry(299, 23, 490, 280);
    // The menu and focus callbacks hand back their handler's return value, and these three tree
    // callbacks run without CallHandler.
    Tree1->OnChecked = [this](TTaskNode* n) { Tree1Checked(n); };
    Tree1->OnGetPopupMenu = [this](TTaskNode* n) { return Tree1GetPopupMenu(n); };
    Tree1->OnFocusChanging = [this](TTaskNode* n) { return Tree1FocusChanging(n); };
    connect(Tree1, &QTreeWidget::itemSelectionChanged, this, [this] {
        CallHandler([this] {
            // The handler gets a node only when exactly one is selected; with none or several it
            // gets nullptr.
            const auto selected = Tree1->SelectedNodes();
            Tree1Change(selected.size() == 1 ? selected.front() : nullptr);
        });
    });
    connect(Tree1, &QTreeWidget::itemClicked, this, [this] { CallHandler([this] { Tree1Click(Tree1); }); });

    // The start picture covers the whole empty list, its header and scroll bars
    // included; where the list is larger, the picture's edge colour goes on.
    const QImage logo = ProgramPicture("main/MAIN_LOGO");
    // The logo label is given Tree1's geometry and is created after it with the same parent, so it
    // lies over the list.
    MAIN_LOGO = new QLabel(client);
    MAIN_LOGO->setObjectName("MAIN_LOGO");
    MAIN_LOGO->setAlignment(Qt::AlignCenter);
    MAIN_LOGO->setPixmap(QPixmap::fromImage(ProgramPictureAt(logo, MAIN_LOGO->devicePixelRatioF())));
    // The fill is taken from the logo's left column at half its height; a logo that fails to load
    // gives a white fill.
    const QColor edge = logo.isNull() ? QColor(Qt::white) : QColor(logo.pixel(0, logo.height() / 2));
    MAIN_LOGO->setStyleSheet(QString("background: %1;").arg(edge.name()));
    MAIN_LOGO->setGeometry(Tree1->geometry());
    // The button is a child of the logo label, so it hides and shows with the label. It is placed
    // at 0, 0 first and moved once the label's size is set.
    ZofButton_add = PictureButton(MAIN_LOGO, "ZofButton_add", "Add files", 0, 0);
    // Below the picture's caption.
    const int pictureTop = (MAIN_LOGO->height() - logo.height()) / 2;
    // The button is centred across the label: (490 - button width) / 2. For a logo 200 pixels high
    // in the 280-high label, pictureTop is (280 - 200) / 2 = 40, so the button's top is 234.
    ZofButton_add->move((MAIN_LOGO->width() - ZofButton_add->width()) / 2, pictureTop + 194);
    ZofButton_add->OnClick = [this](QObject* s) { ZofButton_addClick(s); };

    // The second add button, under the list, calls the same handler as the one on the logo.
    ZofButton_ADD1 = PictureButton(client, "ZofButton_ADD1", "Add files", 299, 310);
    ZofButton_ADD1->OnClick = [this](QObject* s) { ZofButton_addClick(s); };
    ZofButton_remove = PictureButton(client, "ZofButton_remove", "Remove", 388, 310);
    ZofButton_remove->setEnabled(false);
    ZofButton_remove->OnClick = [this](QObject* s) { ZofButton_removeClick(s); };

    // Every command button starts disabled, 72 wide at y 312, with the x values 75 apart: 489,
    // 564, 639 and 714.
    auto command = [client](const char* name, const char* caption, int x) {
        auto* b = new TSkinButton(name, caption, client);
        b->setGeometry(x, 312, 72, 27);
        b->setEnabled(false);
        return b;
    };
    button_effect = command("button_effect", "Effect", 489);
    button_effect->OnClick = [this](QObject* s) { button_effectClick(s); };
    button_clip = command("button_clip", "Clip", 564);
    button_clip->OnClick = [this](QObject* s) { button_clipClick(s); };
    Button_Crop = command("Button_Crop", "Crop", 639);
    Button_Crop->OnClick = [this](QObject* s) { Button_CropClick(s); };
    button_merge = command("button_merge", "Merge", 714);
    // The merge button is then made 3 pixels wider than the others.
    button_merge->setGeometry(714, 312, 75, 27);
    button_merge->OnClick = [this](QObject* s) { button_mergeClick(s); };

    // The log view is hidden and gets no geometry here.
    mmoLog = new QPlainTextEdit(client);
    mmoLog->setObjectName("mmoLog");
    mmoLog->setReadOnly(true);
    mmoLog->hide();
}

void TForm1Layout::CreateSettingsPanel(QWidget* client)
{
    Panel_setting = new QWidget(client);
    Panel_setting->setObjectName("Panel_setting");
    // The height of 96 holds two rows 48 apart.
    Panel_setting->setGeometry(10, 346, 780, 96);
    QWidget* p = Panel_setting;
    auto change = [this](QObject* s) { Video_sizeChange(s); };
    // Two rows of five: the video settings above, the audio settings below.
    struct Cell {
        QLabel** label;
        const char* labelName;
        const char* caption;
        TSkinComboBox** combo;
        const char* comboName;
    };
    const Cell video[] = {{&Label_size, "Label_size", "Resolution:", &Video_size, "Video_size"},
                          {&Label_vbitrate, "Label_vbitrate", "Video Bit Rate:", &video_quality, "video_quality"},
                          {&Label_vencoder, "Label_vencoder", "Encoder:", &Video_Encoder, "Video_Encoder"},
                          {&Label_framerate, "Label_framerate", "Frame Rate:", &Video_FrameRate, "Video_FrameRate"},
                          {&Label_aspect, "Label_aspect", "Aspect Ratio:", &AspectRatio, "AspectRatio"}};
    const Cell audio[] = {{&Label_channels, "Label_channels", "Channels:", &Channels, "Channels"},
                          {&Label_aencoder, "Label_aencoder", "Encoder:", &Audio_Encoder, "Audio_Encoder"},
                          {&Label_volume, "Label_volume", "Volume:", &Audio_Volume, "Audio_Volume"},
                          {&Label_abitrate, "Label_abitrate", "Bit Rate:", &audio_quality, "audio_quality"},
                          {&Label_samplerate, "Label_samplerate", "Sample Rate:", &Audio_SampleRate,
                           "Audio_SampleRate"}};
    for (int row = 0; row < 2; ++row)
        for (int i = 0; i < 5; ++i) {
            const Cell& c = row == 0 ? video[i] : audio[i];
            // Cells are 156 apart, with labels 150 wide and combos 148 wide, each combo 18 below
            // its label. For row 1 and i 3 (Bit Rate), x is 468, the label's y is 48 and the
            // combo's y is 66.
            const int x = i * 156;
            const int y = row * 48;
            *c.label = AddLabel(p, c.labelName, c.caption, x, y, 150);
            *c.combo = AddCombo(p, c.comboName, x, y + 18, 148);
            (*c.combo)->OnChange = change;
        }
    AspectRatio->addItems({"Auto", "4:3", "16:9", "37:20", "47:20"});
    AspectRatio->setCurrentIndex(0);
    Audio_Volume->addItems({"Keep original volume", "255", "225", "200", "180", "150", "100", "50", "0"});
    Audio_Volume->setCurrentIndex(0);
    // The norm label and combo sit hidden at the panel's corner, yet the combo still gets the
    // shared change handler.
    Label_norm = AddLabel(p, "Label_norm", "Norm:", 0, 0);
    Label_norm->hide();
    Norm = AddCombo(p, "Norm", 0, 0, 100);
    Norm->hide();
    Norm->OnChange = change;
}

void TForm1Layout::CreateBottomRows(QWidget* client)
{
    Label_profile = AddLabel(client, "Label_profile", "Output Profile:", 12, 456);
    profile_bar = new TZofImage(client, "profile_bar");
    profile_bar->setGeometry(110, 452, 488, 21);
    profile_bak = ProgramPicture("profile/profile_bak");
    profile_bar->OnMouseEnter = [this](QObject* s) { profile_barMouseEnter(s); };
    profile_bar->OnMouseLeave = [this](QObject* s) { profile_barMouseLeave(s); };
    profile_bar->OnMouseDown = [this](QObject* s, Qt::MouseButton b, Qt::KeyboardModifiers m, int x, int y) {
        profile_barMouseDown(s, b, m, x, y);
    };
    profile_bar->OnMouseUp = [this](QObject* s, Qt::MouseButton b, Qt::KeyboardModifiers m, int x, int y) {
        profile_barMouseUp(s, b, m, x, y);
    };
    // Button_profile and Button_set share one place and both start hidden.
    Button_profile = new TSkinButton("Button_profile", "Profile", client);
    Button_profile->setGeometry(604, 450, 60, 25);
    Button_profile->OnClick = [this](QObject* s) { Button_profileClick(s); };
    Button_profile->hide();
    Button_set = new TSkinButton("Button_set", "Advanced", client);
    Button_set->setGeometry(604, 450, 60, 25);
    Button_set->setEnabled(false);
    Button_set->OnClick = [this](QObject* s) { Button_setClick(s); };
    Button_set->hide();

    // The folder row and the name row overlap: Label_folder and Label_name share (12, 490), and
    // video_name1 and video_name share one box. Only the folder row is visible here, and both
    // edits call video_nameChange.
    Label_folder = AddLabel(client, "Label_folder", "Output Folder:", 12, 490);
    video_name1 = new TSkinEdit("video_name1", client);
    // The folder box is read-only, so a folder can only be chosen through ZofButton5.
    video_name1->setReadOnly(true);
    video_name1->setGeometry(110, 486, 410, 24);
    video_name1->OnChange = [this](QObject* s) { video_nameChange(s); };
    ZofButton5 = PictureButton(client, "ZofButton5", "Choose output folder", 526, 487);
    ZofButton5->OnClick = [this](QObject* s) { ZofButton5Click(s); };
    bsSkinButton1 = new TSkinButton("bsSkinButton1", "Open", client);
    bsSkinButton1->setGeometry(558, 486, 60, 25);
    bsSkinButton1->OnClick = [this](QObject* s) { bsSkinButton1Click(s); };
    Label_name = AddLabel(client, "Label_name", "Output Name:", 12, 490);
    Label_name->hide();
    video_name = new TSkinEdit("video_name", client);
    video_name->setGeometry(110, 486, 410, 24);
    video_name->OnChange = [this](QObject* s) { video_nameChange(s); };
    video_name->hide();

    // The run button starts disabled, 134 pixels left of the window's right edge.
    ZofButton_RUN = PictureButton(client, "ZofButton_RUN", "Start conversion", kWindowWidth - 134, 458);
    ZofButton_RUN->setEnabled(false);
    ZofButton_RUN->OnClick = [this](QObject* s) { ZofButton_RUNClick(s); };
}

void TForm1Layout::closeEvent(QCloseEvent* event)
{
    // The handler runs before QMainWindow's own handling of the close.
    CallHandler([this] { FormClose(this); });
    QMainWindow::closeEvent(event);
}

void TForm1Layout::showEvent(QShowEvent* event)
{
    // The base class handles the show first, so the window is up when FormShow runs.
    QMainWindow::showEvent(event);
    // A restore from the taskbar is a spontaneous show: it neither centres
    // the window nor counts the schedule again.
    if (!event->spontaneous())
        CallHandler([this] { FormShow(this); });
}

bool TForm1Layout::event(QEvent* event)
{
    // FormActivate runs before the base class sees the event, and the base class's result is
    // passed on, so activation is handled as usual.
    if (event->type() == QEvent::WindowActivate)
        CallHandler([this] { FormActivate(this); });
    return QMainWindow::event(event);
}

}  // namespace tessaro
