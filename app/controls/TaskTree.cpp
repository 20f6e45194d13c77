/*
 * Shows conversion tasks as a tree of six columns whose rows are TTaskNode items, each holding a
 * TTree record in Data that data() reads on every request, so a changed record shows in its row
 * without setting item text. AddRoot and AddChild create the nodes, and the static casts
 * throughout rely on every item being a TTaskNode. Check box changes reach OnChecked only when the
 * state really flips, while SetCheckedQuietly changes it without reporting. OnFocusChanging may
 * refuse a new current node, and currentChanged then puts the previous one back; OnGetPopupMenu
 * supplies the context menu.
 */
#include "app/controls/TaskTree.h"

#include <QContextMenuEvent>
#include <QHeaderView>
#include <QMenu>
#include <QTreeWidgetItemIterator>

#include "platform/ui/Application.h"
#include "resources/ProgramPictures.h"

namespace tessaro {
namespace {

// Headers for columns 0 to 5, in the same order in which data() maps columns to the record's
// fields.
const char* const kColumnTitles[] = {"File Name", "Duration", "Size", "Profile", "Estimated Size",
                                     "States"};

// The list images: ImageList1 for roots, ImageList2 for children.
QVariant NodeImage(const TTaskNode& node)
{
    // Built once on first use; the child pictures are loaded on the first call, when the first of
    // them is still null.
    static const QPixmap roots[] = {QPixmap::fromImage(ProgramListImage("ImageList1", 0)),
                                    QPixmap::fromImage(ProgramListImage("ImageList1", 1))};
    static QPixmap children[6];
    if (children[0].isNull())
        for (int i = 0; i < 6; ++i)
            children[i] = QPixmap::fromImage(ProgramListImage("ImageList2", i));
    // Roots choose by IsMergeGroup; children choose by marker caption, and otherwise by whether
    // SourceFile holds a '/' (index 0) or not (index 5).
    const TTree& r = node.Data;
    if (node.Level() == 0)
        return roots[r.IsMergeGroup ? 1 : 0];
    if (r.Caption == kEffectMarker)
        return children[1];
    if (r.Caption == kClipMarker)
        return children[3];
    if (r.Caption == kCropMarker)
        return children[4];
    return children[r.SourceFile.find('/') != std::string::npos ? 0 : 5];
}

}  // namespace

// Columns 1 to 5 are centred like their headers.
TTaskNode::TTaskNode(const TTree& record) : QTreeWidgetItem(UserType), Data(record)
{
    for (int column = 1; column < 6; ++column)
        setTextAlignment(column, Qt::AlignCenter);
}

// Counts ancestors: a root gives 0, its child 1, a grandchild 2.
int TTaskNode::Level() const
{
    int level = 0;
    for (const QTreeWidgetItem* p = parent(); p; p = p->parent())
        ++level;
    return level;
}

TTaskNode* TTaskNode::Root()
{
    QTreeWidgetItem* node = this;
    while (node->parent())
        node = node->parent();
    return static_cast<TTaskNode*>(node);
}

TTaskNode* TTaskNode::ParentNode() const { return static_cast<TTaskNode*>(parent()); }

TTaskNode* TTaskNode::Child(int index) const { return static_cast<TTaskNode*>(child(index)); }

void TTaskNode::SetCheckedQuietly(bool checked)
{
    // Set first, so a later real change is compared against the new state.
    lastChecked_ = checked;
    QTreeWidget* tree = treeWidget();
    // The earlier blocking state is restored afterwards rather than forced off, so blocking
    // already in force stays.
    const bool blocked = tree && tree->blockSignals(true);
    setCheckState(0, checked ? Qt::Checked : Qt::Unchecked);
    if (tree) {
        tree->blockSignals(blocked);
        tree->viewport()->update();
    }
}

QVariant TTaskNode::data(int column, int role) const
{
    // Text comes from the record on each request; a column outside 0 to 5 gives no text.
    if (role == Qt::DisplayRole) {
        const std::string* text = nullptr;
        switch (column) {
        case 0: text = &Data.Caption; break;
        case 1: text = &Data.DurationText; break;
        case 2: text = &Data.SizeText; break;
        case 3: text = &Data.ProfileName; break;
        case 4: text = &Data.EstimatedSize; break;
        case 5: text = &Data.State; break;
        default: return {};
        }
        return QString::fromStdString(*text);
    }
    if (role == Qt::DecorationRole && column == 0)
        return NodeImage(*this);
    // Other roles, the check state among them, are kept by the base item.
    return QTreeWidgetItem::data(column, role);
}

TTaskTree::TTaskTree(const QString& name, QWidget* parent) : QTreeWidget(parent)
{
    setObjectName(name);
    setColumnCount(6);
    QStringList titles;
    for (const char* t : kColumnTitles)
        titles << t;
    setHeaderLabels(titles);
    header()->setStretchLastSection(true);
    for (int column = 1; column < 6; ++column)
        headerItem()->setTextAlignment(column, Qt::AlignCenter);
    setColumnWidth(0, 180);
    setColumnWidth(1, 60);
    setColumnWidth(2, 60);
    setColumnWidth(3, 120);
    setColumnWidth(4, 86);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setRootIsDecorated(true);
    setExpandsOnDoubleClick(true);
    setUniformRowHeights(true);
    // itemChanged fires for any change of the item's data, so only column 0 counts, and only when
    // the check state differs from lastChecked_, which is then updated before OnChecked is called
    // through CallHandler.
    connect(this, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item, int column) {
        auto* node = static_cast<TTaskNode*>(item);
        const bool checked = node->Checked();
        if (column != 0 || checked == node->lastChecked_)
            return;
        node->lastChecked_ = checked;
        CallHandler(OnChecked, node);
    });
}

TTaskNode* TTaskTree::RootAt(int index) const { return static_cast<TTaskNode*>(topLevelItem(index)); }

TTaskNode* TTaskTree::AddRoot(const TTree& record)
{
    auto* node = new TTaskNode(record);
    // Matching the box from the start makes a first uncheck count as a change.
    node->lastChecked_ = true;
    node->setCheckState(0, Qt::Checked);
    addTopLevelItem(node);
    return node;
}

TTaskNode* TTaskTree::AddChild(TTaskNode* parent, const TTree& record, bool withCheckBox)
{
    auto* node = new TTaskNode(record);
    // Without a check state the child shows no check box.
    if (withCheckBox) {
        node->lastChecked_ = true;
        node->setCheckState(0, Qt::Checked);
    }
    parent->addChild(node);
    return node;
}

std::vector<TTaskNode*> TTaskTree::SelectedNodes() const
{
    std::vector<TTaskNode*> nodes;
    // Collects in tree order, each parent before its children, not in the order of selection.
    for (QTreeWidgetItemIterator it(const_cast<TTaskTree*>(this), QTreeWidgetItemIterator::Selected); *it;
         ++it)
        nodes.push_back(static_cast<TTaskNode*>(*it));
    return nodes;
}

TTaskNode* TTaskTree::FirstSelected() const
{
    // Null when nothing is selected.
    QTreeWidgetItemIterator it(const_cast<TTaskTree*>(this), QTreeWidgetItemIterator::Selected);
    return static_cast<TTaskNode*>(*it);
}

int TTaskTree::SelectedCount() const { return static_cast<int>(selectedItems().size()); }

TTaskNode* TTaskTree::LastNode() const
{
    // Takes the last child at each level down to the bottom row; null for an empty tree.
    QTreeWidgetItem* node = topLevelItemCount() ? topLevelItem(topLevelItemCount() - 1) : nullptr;
    while (node && node->childCount())
        node = node->child(node->childCount() - 1);
    return static_cast<TTaskNode*>(node);
}

void TTaskTree::SelectOnly(TTaskNode* node)
{
    if (!node) {
        clearSelection();
        return;
    }
    // Goes through currentChanged, so OnFocusChanging may refuse it.
    setCurrentItem(node, 0, QItemSelectionModel::ClearAndSelect);
}

void TTaskTree::contextMenuEvent(QContextMenuEvent* event)
{
    // The node is null over empty space and is passed on as such; nothing pops up when the handler
    // gives no menu.
    auto* node = static_cast<TTaskNode*>(itemAt(event->pos()));
    QMenu* menu = nullptr;
    if (OnGetPopupMenu)
        menu = OnGetPopupMenu(node);
    if (menu)
        menu->popup(event->globalPos());
}

void TTaskTree::currentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    auto* node = static_cast<TTaskNode*>(itemFromIndex(current));
    // revertingFocus_ keeps the restoring setCurrentItem, which comes back here, from asking the
    // handler again. Example: A is current, B is clicked, the handler refuses B: A becomes current
    // and the sole selection; with no previous node nothing is restored.
    if (!revertingFocus_ && node && OnFocusChanging && !OnFocusChanging(node)) {
        // Refused: the previous node takes the focus and the selection back.
        revertingFocus_ = true;
        QTreeWidgetItem* back = itemFromIndex(previous);
        if (back)
            setCurrentItem(back, 0, QItemSelectionModel::ClearAndSelect);
        revertingFocus_ = false;
        return;
    }
    QTreeWidget::currentChanged(current, previous);
}

}  // namespace tessaro
