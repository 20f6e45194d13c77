/*
 * Lays out the Merge dialog at fixed positions and routes its widgets' events to virtual handlers
 * that do nothing here, so a derived class supplies the behaviour. Clicks arrive through each
 * control's OnClick, list painting through owner-draw helpers, and focus and key events through
 * this form's event filter. Each hook is a lambda that calls its virtual handler only when the
 * event arrives, after construction has finished, so the derived override runs rather than the
 * empty base one.
 */
#include "forms/Form_Merge.h"

#include <QEvent>
#include <QKeyEvent>

#include <algorithm>

#include "platform/ui/FittingFont.h"
#include "platform/ui/ModalResult.h"
#include "platform/ui/OwnerDrawItems.h"
#include "resources/ProgramPictures.h"

namespace tessaro {

namespace {

QLabel* AddLabel(QWidget* parent, const char* name, const QString& text, int x, int y)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setGeometry(x, y, 200, 18);
    return label;
}

// A picture button whose picture is loaded from buttons/merge/<name>, with the spoken text as its
// accessible name; only its position is set here.
TZofButton* PictureButton(QWidget* parent, const char* name, const char* spoken, int x, int y)
{
    auto* button = new TZofButton(parent, name);
    button->setAccessibleName(spoken);
    button->SetPicture(ProgramPicture(QString("buttons/merge/%1").arg(name)));
    button->move(x, y);
    return button;
}

// A caption button, 84 by 26 at (x, y); the right-hand column widens some of these later in
// CreateComponents.
TSkinButton* AddButton(QWidget* parent, const char* name, const char* caption, int x, int y)
{
    auto* button = new TSkinButton(name, caption, parent);
    button->setGeometry(x, y, 84, 26);
    return button;
}

}  // namespace

TForm_MergeLayout::TForm_MergeLayout(QWidget* parent) : TForm(parent)
{
    setObjectName("Form_Merge");
    setWindowTitle("Merge");
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setFixedSize(766, 384);
    CreateComponents();
    // Activation reaches the virtual FormActivate only when it happens, after the constructor
    // returns, so a derived override is the one that runs.
    OnActivate = [this](QObject* s) { FormActivate(s); };
}

void TForm_MergeLayout::CreateComponents()
{
    Label1 = AddLabel(this, "Label1", "Files:", 12, 8);
    ListBox1 = new TSkinListBox("ListBox1", this);
    ListBox1->setGeometry(12, 28, 280, 300);
    // Several files may be selected at once, so they can be added to a merged item together; the
    // other two lists take one selection each.
    ListBox1->setSelectionMode(QAbstractItemView::ExtendedSelection);
    ListBox1->OnClick = [this](QObject* s) { ListBox1ListBoxClick(s); };

    Label2 = AddLabel(this, "Label2", "Merged Items:", 388, 8);
    ListBox2 = new TSkinListBox("ListBox2", this);
    ListBox2->setGeometry(388, 28, 280, 120);
    ListBox2->setSelectionMode(QAbstractItemView::SingleSelection);
    ListBox2->OnClick = [this](QObject* s) { ListBox2ListBoxClick(s); };
    // Double-clicks come from the Qt signal rather than OnClick, and ListBox2 is passed as the
    // sender.
    QObject::connect(ListBox2, &QListWidget::itemDoubleClicked, this, [this] { ListBox2ListBoxDblClick(ListBox2); });

    Label3 = AddLabel(this, "Label3", "Members:", 388, 156);
    ListBox3 = new TSkinListBox("ListBox3", this);
    ListBox3->setGeometry(388, 176, 280, 152);
    ListBox3->setSelectionMode(QAbstractItemView::SingleSelection);
    ListBox3->OnClick = [this](QObject* s) { ListBox3ListBoxClick(s); };

    // Focus and key events of all three lists pass through eventFilter below, which calls their
    // Enter and key handlers.
    for (QWidget* list : {static_cast<QWidget*>(ListBox1), static_cast<QWidget*>(ListBox2),
                          static_cast<QWidget*>(ListBox3)})
        list->installEventFilter(this);
    // Each list is painted entry by entry through its DrawItem handler, with 20-pixel entries and
    // the text starting 25 pixels in.
    new TOwnerDrawItems(ListBox1, kEntryHeight, kTextLeft, [this](QPainter& c, int i, const QRect& r, bool s) {
        ListBox1DrawItem(ListBox1, c, i, r, s);
    });
    new TOwnerDrawItems(ListBox2, kEntryHeight, kTextLeft, [this](QPainter& c, int i, const QRect& r, bool s) {
        ListBox2DrawItem(ListBox2, c, i, r, s);
    });
    new TOwnerDrawItems(ListBox3, kEntryHeight, kTextLeft, [this](QPainter& c, int i, const QRect& r, bool s) {
        ListBox3DrawItem(ListBox3, c, i, r, s);
    });

    button_merge = AddButton(this, "button_merge", "Merge", 302, 60);
    button_merge->OnClick = [this](QObject* s) { button_mergeClick(s); };
    button_split = AddButton(this, "button_split", "Split", 302, 96);
    button_split->OnClick = [this](QObject* s) { button_splitClick(s); };
    ZofButton_1 = PictureButton(this, "ZofButton_1", "Add to the merged item", 326, 196);
    ZofButton_1->OnClick = [this](QObject* s) { ZofButton_1Click(s); };
    ZofButton2 = PictureButton(this, "ZofButton2", "Remove from the merged item", 326, 232);
    ZofButton2->OnClick = [this](QObject* s) { ZofButton2Click(s); };
    Button_up = AddButton(this, "Button_up", "Move Up", 676, 176);
    Button_up->OnClick = [this](QObject* s) { Button_upClick(s); };
    button_down = AddButton(this, "button_down", "Move Down", 676, 210);
    button_down->OnClick = [this](QObject* s) { button_downClick(s); };
    // All six editing buttons start disabled.
    for (QWidget* b : {static_cast<QWidget*>(button_merge), static_cast<QWidget*>(button_split),
                       static_cast<QWidget*>(ZofButton_1), static_cast<QWidget*>(ZofButton2),
                       static_cast<QWidget*>(Button_up), static_cast<QWidget*>(button_down)})
        b->setEnabled(false);

    Button_OK = AddButton(this, "Button_OK", "OK", 590, 346);
    // OK and Cancel close the dialog through their modal results and have no click handlers; OK is
    // the default button.
    Button_OK->ModalResult = mrOk;
    Button_OK->setDefault(true);
    button_cancel = AddButton(this, "button_cancel", "Cancel", 676, 346);
    button_cancel->ModalResult = mrCancel;

    // The right-hand column is as wide as its widest caption needs; the
    // window grows to keep its margin.
    int column = Button_up->width();
    // Example: if "Move Down" needs 96 pixels, column becomes max(84, 96) = 96, all three buttons
    // become 96 wide, and the window grows from 766 to 676 + 96 + 6 = 778 pixels wide.
    for (TSkinButton* b : {Button_up, button_down, button_cancel})
        column = std::max(column, CaptionWidth(*b));
    for (TSkinButton* b : {Button_up, button_down, button_cancel})
        b->resize(column, b->height());
    setFixedSize(button_cancel->x() + column + 6, height());

    // The rename edit gets no geometry here; its focus loss and its keys are watched by
    // eventFilter.
    Edit1 = new TSkinEdit("Edit1", this);
    Edit1->installEventFilter(this);
}

bool TForm_MergeLayout::eventFilter(QObject* watched, QEvent* event)
{
    // Focus-in on a list calls that list's Enter handler without consuming the event, so the list
    // still takes focus.
    if (event->type() == QEvent::FocusIn) {
        if (watched == ListBox1)
            ListBox1Enter(ListBox1);
        else if (watched == ListBox2)
            ListBox2Enter(ListBox2);
        else if (watched == ListBox3)
            ListBox3Enter(ListBox3);
    } else if (event->type() == QEvent::FocusOut && watched == Edit1) {
        Edit1Exit(Edit1);
    } else if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // Enter renames the selected merged item; with none selected it is
        // the dialog's, and presses OK.
        const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
        // F2 always goes to the item list's key handler, Enter only while an item is selected;
        // returning true keeps the key from the list and from the dialog.
        if (watched == ListBox2 && (key == Qt::Key_F2 || (enter && !ListBox2->selectedItems().isEmpty()))) {
            ListBox2ListBoxKeyDown(ListBox2, key);
            return true;
        }
        // Return, Enter, Up and Down in the rename edit go to Edit1KeyDown and stop there,
        // reaching neither the edit nor the dialog.
        if (watched == Edit1 &&
            (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Up || key == Qt::Key_Down)) {
            Edit1KeyDown(Edit1, key);
            return true;
        }
    }
    // Everything else, including the focus events handled above, goes on to the base filter.
    return TForm::eventFilter(watched, event);
}

}  // namespace tessaro
