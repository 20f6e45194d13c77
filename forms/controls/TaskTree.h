// The task list: a three-level tree whose nodes each carry one task record.
// Column texts and images are read from the record whenever the list paints,
// so the view never keeps copies that could fall out of step. Roots and
// markers carry check boxes. Main thread only.
#pragma once

#include <QTreeWidget>

#include <array>
#include <functional>
#include <vector>

#include "rules/tasks/TTree.h"

namespace tessaro {

class TTaskNode : public QTreeWidgetItem {
public:
    explicit TTaskNode(const TTree& record);

    TTree Data;

    int Level() const;
    TTaskNode* Root();
    TTaskNode* ParentNode() const;
    TTaskNode* Child(int index) const;
    bool Checked() const { return checkState(0) == Qt::Checked; }
    // Without raising the list's check event.
    void SetCheckedQuietly(bool checked);

    QVariant data(int column, int role) const override;

private:
    friend class TTaskTree;
    bool lastChecked_ = false;  // to tell a check change from other changes
};

class TTaskTree : public QTreeWidget {
public:
    TTaskTree(const QString& name, QWidget* parent);

    int RootCount() const { return topLevelItemCount(); }
    TTaskNode* RootAt(int index) const;
    // A new checked root, appended.
    TTaskNode* AddRoot(const TTree& record);
    // A new child of Parent with a checked box (markers) or none (details).
    TTaskNode* AddChild(TTaskNode* parent, const TTree& record, bool withCheckBox);

    // From the selection model; the items' own flags can lag behind it.
    bool IsSelected(const TTaskNode* node) const;
    // The selected nodes in list order (the order the commands walk them).
    std::vector<TTaskNode*> SelectedNodes() const;
    TTaskNode* FirstSelected() const;
    int SelectedCount() const;
    // The deepest last descendant of the last root; null when empty.
    TTaskNode* LastNode() const;
    // Selects only Node (null clears the selection) and makes it current.
    void SelectOnly(TTaskNode* node);

    // Fits the six columns into the list, with room for its vertical scroll
    // bar. The list takes the largest font, no more than a point under the
    // program's own (a narrow face where that fits more), at which the
    // headers and the short texts show whole: a size, a duration, a state;
    // a file name of 25 characters and the longest of ProfileNames too where
    // there is room, else these two columns share the rest and names are
    // elided, neither column narrower than its header (the list scrolls
    // sideways where the headers need more than its width). A column keeps
    // its design width where there is room.
    void FitColumns(const QStringList& profileNames);
    // The text of Node's cell as the list shows it at the column's present
    // width: the whole text, or elided (a file name in its middle).
    QString ShownText(const TTaskNode* node, int column) const;
    // Whether Node's first cell runs on over the whole row: a node with no
    // text in its other columns (a marker or a detail line).
    bool Spans(const TTaskNode* node) const;

    // The check box of a node changed (by the user or from code).
    std::function<void(TTaskNode* node)> OnChecked;
    // Asks which popup menu to show for the node under the mouse (may be null).
    std::function<QMenu*(TTaskNode* node)> OnGetPopupMenu;
    // Focus is about to move to Node; answering false refuses the move.
    std::function<bool(TTaskNode* node)> OnFocusChanging;

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    void rowsInserted(const QModelIndex& parent, int start, int end) override;

private:
    // The width Column needs for Text in a root's cell with the list's font.
    int CellWidthNeeded(int column, const QString& text);
    using TColumnWidths = std::array<int, 6>;
    // With the list's font set by Sheet, the widths its sample texts need
    // (Need) and their sum.
    int ColumnsNeeded(const QString& sheet, const QStringList& profileNames, TColumnWidths& need);
    // The font sheet the columns fit best in Available pixels; Widths gets
    // what that font needs.
    QString ChooseListFont(const QStringList& profileNames, int available, TColumnWidths& widths);
    // Lets Node and its descendants span their rows where their other cells are empty.
    void SpanEmptyRows(TTaskNode* node);
    bool revertingFocus_ = false;
};

}  // namespace tessaro
