// The merge dialog's handlers: the lists follow the plan and draw their
// entries, the buttons follow the list that has the focus, and renaming
// happens in an edit laid over the item list.
#include "editing/merge/MergeDialog.h"

#include <QKeyEvent>

#include "rules/tasks/TaskGlobals.h"
#include "platform/ui/MessageService.h"
#include "resources/ProgramPictures.h"

namespace tessaro {

TForm_Merge* Form_Merge = nullptr;

namespace {

// Clearing first drops the list's selection and current row, so callers that need one set it again
// afterwards.
void Fill(TSkinListBox* list, const std::vector<std::string>& texts)
{
    list->clear();
    for (const std::string& text : texts)
        list->addItem(QString::fromStdString(text));
}

// One entry on the canvas the list prepared: its background, the picture and the text.
void DrawEntry(QPainter& canvas, const QRect& rect, const QImage& picture, const TSkinListBox* list, int index)
{
    // The background uses whatever brush the list set on the painter before calling.
    canvas.fillRect(rect, canvas.brush());
    // From the picture's sharpest version for the list's device pixels.
    canvas.save();
    // Smooth scaling for when the chosen version's pixels do not match the logical size drawn.
    canvas.setRenderHint(QPainter::SmoothPixmapTransform);
    canvas.drawImage(QRectF(QPointF(rect.left() + TForm_Merge::kPictureLeft, rect.top() + TForm_Merge::kPictureTop),
                            QSizeF(picture.size())),
                     ProgramPictureFor(picture, canvas.device() ? canvas.device()->devicePixelRatioF() : 1.0));
    canvas.restore();
    const QListWidgetItem* item = list->item(index);
    // An index the list no longer has still gets its background and picture, but no text.
    if (!item)
        return;
    const QRect text(rect.left() + TForm_Merge::kTextLeft, rect.top() + TForm_Merge::kTextTop,
                     rect.width() - TForm_Merge::kTextLeft, rect.height() - TForm_Merge::kTextTop);
    canvas.drawText(text, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, item->text());
}

bool HasSelection(const TSkinListBox* list) { return !list->selectedItems().isEmpty(); }

// The row of the first item selectedItems returns, or -1 when nothing is selected.
int SelectedRow(const TSkinListBox* list)
{
    const QList<QListWidgetItem*> selected = list->selectedItems();
    return selected.isEmpty() ? -1 : list->row(selected.front());
}

}  // namespace

TForm_Merge::TForm_Merge(QWidget* parent) : TForm_MergeLayout(parent) { FormCreate(this); }

void TForm_Merge::ShowSingles()
{
    std::vector<std::string> paths;
    for (const TMergeEntry& e : Plan.Singles)
        paths.push_back(e.Path);
    // Rows follow Plan.Singles in order, so a row number in this list is an index into
    // Plan.Singles, which ReadableSelection and the Plan calls rely on.
    Fill(ListBox1, paths);
}

void TForm_Merge::ShowItems()
{
    std::vector<std::string> names;
    for (const TMergedItem& item : Plan.Items)
        names.push_back(item.Name);
    Fill(ListBox2, names);
}

void TForm_Merge::ShowMembers()
{
    std::vector<std::string> paths;
    // With no current merged item the member list is emptied.
    if (const TMergedItem* item = Plan.CurrentItem())
        for (const TMergeEntry& e : item->Members)
            paths.push_back(e.Path);
    Fill(ListBox3, paths);
}

void TForm_Merge::ListBox1DrawItem(QObject*, QPainter& canvas, int index, const QRect& rect, bool)
{
    // Loaded once, on the first draw, and shared by every instance of the dialog.
    static const QImage picture = ProgramListImage("ImageList1", 0);
    DrawEntry(canvas, rect, picture, ListBox1, index);
}

void TForm_Merge::ListBox2DrawItem(QObject*, QPainter& canvas, int index, const QRect& rect, bool)
{
    static const QImage picture = ProgramListImage("ImageList2", 2);
    DrawEntry(canvas, rect, picture, ListBox2, index);
}

void TForm_Merge::ListBox3DrawItem(QObject*, QPainter& canvas, int index, const QRect& rect, bool)
{
    static const QImage picture = ProgramListImage("ImageList1", 0);
    DrawEntry(canvas, rect, picture, ListBox3, index);
}

// Selected rows in ascending order; empty when nothing is selected.
std::vector<int> TForm_Merge::SelectedSingles() const
{
    std::vector<int> rows;
    for (int i = 0; i < ListBox1->count(); ++i)
        if (ListBox1->item(i)->isSelected())
            rows.push_back(i);
    return rows;
}

std::vector<int> TForm_Merge::ReadableSelection()
{
    std::vector<int> rows;
    for (int i : SelectedSingles()) {
        // Without an UnreadableReason every selected file passes; each refused file shows its own
        // error message before the next one is checked.
        const std::string reason = UnreadableReason ? UnreadableReason(Plan.Singles[i].Path) : std::string();
        if (reason.empty())
            rows.push_back(i);
        else
            MessageDlg(reason, TMsgKind::mtError, TMsgButtons::mbOK);
    }
    return rows;
}

void TForm_Merge::FormCreate(QObject*)
{
    Edit1->hide();
    Edit1->setFrame(false);
    Edit1->raise();
    MergedItemNumber = 1;
}

void TForm_Merge::FormActivate(QObject*)
{
    // The buttons' first states, once per showing: a message closing over the
    // dialog activates it again after the handler that showed it set them.
    if (!FirstActivationOfShowing())
        return;
    Edit1->hide();
    // Merging needs at least two selected files; splitting needs a selected merged item.
    button_merge->setEnabled(SelectedSingles().size() >= 2);
    button_split->setEnabled(HasSelection(ListBox2));
    ZofButton_1->setEnabled(ListBox3->count() > 0 && ListBox1->count() > 0);
    // Removal is offered only while an item has three or more members, and ZofButton2Click turns
    // it off below three, so this dialog never takes an item below two members.
    ZofButton2->setEnabled(ListBox3->count() >= 3);
    Button_up->setEnabled(false);
    button_down->setEnabled(false);
}

void TForm_Merge::ListBox1Enter(QObject*)
{
    button_merge->setEnabled(SelectedSingles().size() >= 2);
    button_split->setEnabled(false);
    ZofButton_1->setEnabled(ListBox3->count() > 0 && ListBox1->count() > 0 && ListBox1->currentRow() >= 0);
    ZofButton2->setEnabled(false);
    Button_up->setEnabled(false);
    button_down->setEnabled(false);
    // Selections in the other lists are cleared so that every button state comes from this list
    // alone.
    ListBox2->clearSelection();
    ListBox3->clearSelection();
}

void TForm_Merge::ListBox1ListBoxClick(QObject*)
{
    const size_t selected = SelectedSingles().size();
    button_merge->setEnabled(selected >= 2);
    ZofButton_1->setEnabled(selected >= 1 && ListBox3->count() > 0);
}

void TForm_Merge::ListBox2Enter(QObject*)
{
    button_merge->setEnabled(false);
    button_split->setEnabled(HasSelection(ListBox2));
    ZofButton_1->setEnabled(false);
    ZofButton2->setEnabled(false);
    Button_up->setEnabled(false);
    button_down->setEnabled(false);
    ListBox1->clearSelection();
    ListBox3->clearSelection();
}

void TForm_Merge::ListBox2ListBoxClick(QObject*)
{
    const int row = SelectedRow(ListBox2);
    button_split->setEnabled(row >= 0);
    if (row < 0)
        return;
    // The clicked row becomes the plan's current item, which ShowMembers then reads through
    // CurrentItem.
    Plan.CurrentMergedItem = row;
    ShowMembers();
}

// Entering the member list sets its buttons exactly as a click would.
void TForm_Merge::ListBox3Enter(QObject*) { ListBox3ListBoxClick(ListBox3); }

void TForm_Merge::ListBox3ListBoxClick(QObject*)
{
    const int row = SelectedRow(ListBox3);
    button_merge->setEnabled(false);
    button_split->setEnabled(false);
    ZofButton_1->setEnabled(false);
    ZofButton2->setEnabled(row >= 0 && ListBox3->count() >= 3);
    Button_up->setEnabled(row > 0);
    // Up is offered unless the first member is selected, down unless the last; with 4 members and
    // row 3 selected only up is on.
    button_down->setEnabled(row >= 0 && row + 1 < ListBox3->count());
    ListBox1->clearSelection();
    ListBox2->clearSelection();
}

void TForm_Merge::button_mergeClick(QObject*)
{
    const std::vector<int> rows = ReadableSelection();
    // Refused files are already gone from rows; a negative answer from Merge leaves the lists as
    // they were.
    if (Plan.Merge(rows, MergedItemNumber, NextTaskId) < 0)
        return;
    ShowSingles();
    ShowItems();
    ShowMembers();
    ListBox2->setFocus();
    // ListBox2Enter disables split while nothing is selected there, so split is turned on again
    // and the last item row is made current.
    ListBox2Enter(ListBox2);
    button_split->setEnabled(true);
    ListBox2->setCurrentRow(ListBox2->count() - 1);
}

void TForm_Merge::button_splitClick(QObject*)
{
    const int row = SelectedRow(ListBox2);
    if (row < 0 || !Plan.Split(row))
        return;
    ShowSingles();
    ShowItems();
    ShowMembers();
    button_split->setEnabled(false);
}

void TForm_Merge::ZofButton_1Click(QObject*)
{
    if (!Plan.CurrentItem() || ListBox1->count() == 0)
        return;
    // The current row is kept so the cursor can stay in place after the added files leave the
    // list.
    const int current = ListBox1->currentRow();
    Plan.Add(ReadableSelection());
    ShowSingles();
    ShowMembers();
    if (ListBox1->count() == 0) {
        ZofButton_1->setEnabled(false);
        return;
    }
    // Clamped to the shortened list: current row 4 with 3 rows left selects row 2.
    const int row = current >= 0 && current < ListBox1->count() ? current : ListBox1->count() - 1;
    ListBox1->setCurrentRow(row);
}

void TForm_Merge::ZofButton2Click(QObject*)
{
    const int row = SelectedRow(ListBox3);
    if (!Plan.Remove(row))
        return;
    ShowSingles();
    ShowMembers();
    if (ListBox3->count() < 3)
        ZofButton2->setEnabled(false);
    // After ShowMembers refills the list, the last member is made current when nothing is
    // selected.
    if (!HasSelection(ListBox3))
        ListBox3->setCurrentRow(ListBox3->count() - 1);
    ListBox1->clearSelection();
}

void TForm_Merge::Button_upClick(QObject*)
{
    const int row = SelectedRow(ListBox3);
    if (!Plan.MoveUp(row))
        return;
    ShowMembers();
    // The selection follows the moved member; landing on row 0 turns up off.
    ListBox3->setCurrentRow(row - 1);
    if (row - 1 == 0)
        Button_up->setEnabled(false);
    button_down->setEnabled(true);
}

void TForm_Merge::button_downClick(QObject*)
{
    const int row = SelectedRow(ListBox3);
    if (!Plan.MoveDown(row))
        return;
    ShowMembers();
    ListBox3->setCurrentRow(row + 1);
    // With 5 members, moving row 3 down lands on row 4, the last, so down turns off.
    if (row + 1 == ListBox3->count() - 1)
        button_down->setEnabled(false);
    Button_up->setEnabled(true);
}

void TForm_Merge::StartRename()
{
    const int row = SelectedRow(ListBox2);
    // Ignored with nothing selected or while the editor is already open.
    if (row < 0 || Edit1->isVisible())
        return;
    const QRect entry = ListBox2->visualItemRect(ListBox2->item(row));
    // The edit is placed from the list's own position plus the item's rectangle, inset a few
    // pixels so it sits inside the entry.
    Edit1->setGeometry(ListBox2->x() + entry.left() + 2, ListBox2->y() + entry.top() + 3,
                       ListBox2->viewport()->width() - 3, entry.height() - 2);
    Edit1->setText(ListBox2->item(row)->text());
    Edit1->show();
    Edit1->raise();
    Edit1->setFocus();
}

void TForm_Merge::ListBox2ListBoxDblClick(QObject*) { StartRename(); }

void TForm_Merge::ListBox2ListBoxKeyDown(QObject*, int key)
{
    if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_F2)
        StartRename();
}

void TForm_Merge::Edit1KeyDown(QObject*, int key)
{
    if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Up || key == Qt::Key_Down) {
        ListBox2->setFocus();
        // The focus moves away first; Edit1Exit's visibility check keeps the commit from running
        // twice if the focus change also calls it.
        Edit1Exit(Edit1);
    }
}

void TForm_Merge::Edit1Exit(QObject*)
{
    // Hidden first: the message below takes the focus again.
    if (!Edit1->isVisible())
        return;
    Edit1->hide();
    const int row = SelectedRow(ListBox2);
    if (row < 0)
        return;
    const std::string name = Edit1->text().toStdString();
    // On rnEmpty or rnUsed the list keeps its old text; on success it shows the name the plan
    // stored.
    switch (Plan.Rename(row, name)) {
    case TRenameResult::rnRenamed:
        ListBox2->item(row)->setText(QString::fromStdString(Plan.Items[row].Name));
        break;
    case TRenameResult::rnEmpty:
        MessageDlg("A merged item needs a name.", TMsgKind::mtWarning, TMsgButtons::mbOK);
        break;
    case TRenameResult::rnUsed:
        MessageDlg("Another merged item is already named \"" + name + "\".", TMsgKind::mtWarning,
                   TMsgButtons::mbOK);
        break;
    }
    // The focus returns to the item list after any message.
    ListBox2->setFocus();
}

}  // namespace tessaro
