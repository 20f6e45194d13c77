#include "forms/controls/TaskTree.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QMenu>
#include <QScrollBar>
#include <QSet>
#include <QStandardItemModel>
#include <QStyledItemDelegate>
#include <QTreeWidgetItemIterator>

#include <algorithm>
#include <array>
#include <map>
#include <numeric>
#include <string>
#include <tuple>

#include "platform/ui/Application.h"
#include "platform/ui/FittingFont.h"
#include "resources/ProgramPictures.h"

namespace tessaro {
namespace {

const char* const kColumnTitles[] = {"File Name", "Duration", "Size", "Profile", "Estimated Size",
                                     "States"};

// Image Index of List at the list's device pixels, made once per ratio.
QPixmap ListPixmap(const char* list, int index, qreal ratio)
{
    static std::map<std::tuple<std::string, int, qreal>, QPixmap> made;
    auto [at, added] = made.try_emplace({list, index, ratio});
    if (added) {
        const QImage picture = ProgramListImage(list, index);
        at->second = QPixmap::fromImage(ProgramPictureAt(picture, ratio));
    }
    return at->second;
}

// The list images: ImageList1 for roots, ImageList2 for children.
QVariant NodeImage(const TTaskNode& node)
{
    const qreal ratio = node.treeWidget() ? node.treeWidget()->devicePixelRatioF() : 1.0;
    const TTree& r = node.Data;
    if (node.Level() == 0)
        return ListPixmap("ImageList1", r.IsMergeGroup ? 1 : 0, ratio);
    if (r.Caption == kEffectMarker)
        return ListPixmap("ImageList2", 1, ratio);
    if (r.Caption == kClipMarker)
        return ListPixmap("ImageList2", 3, ratio);
    if (r.Caption == kCropMarker)
        return ListPixmap("ImageList2", 4, ratio);
    return ListPixmap("ImageList2", r.SourceFile.find('/') != std::string::npos ? 0 : 5, ratio);
}

// Design widths of the columns; "Profile" and "States" have none.
constexpr int kDesignWidths[] = {180, 60, 60, 0, 86, 0};
// Texts the list is fitted to: a file name of 25 characters, the widest sizes
// the probe and the estimate write, the longest state.
const char kFileNameSample[] = "Holiday_at_the_Sea_01.mp4";
const char kDurationSample[] = "00:00:00";
const char kSizeSample[] = "1023.99 MB";

// The program's sheet sets every widget's font size, so the list's font is a
// sheet of its own.
QString ListSheet(const QFont& font)
{
    return QString("QTreeView, QHeaderView { font-family: \"%1\"; font-size: %2pt; }")
        .arg(font.family())
        .arg(font.pointSizeF());
}

// The part of Option's text its cell shows: Option as the delegate fills it,
// with the cell's rectangle. The style's text area, less its margins.
QString ShownPart(const QStyleOptionViewItem& option)
{
    const QStyle* style = option.widget ? option.widget->style() : QApplication::style();
    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, option.widget) + 1;
    const int room = style->subElementRect(QStyle::SE_ItemViewItemText, &option, option.widget).width() - 2 * margin;
    // Whole by the measure the columns are fitted with: elidedText cuts a
    // text some tenths of a pixel sooner.
    const QFontMetrics metrics(option.font);
    if (metrics.horizontalAdvance(option.text) <= room)
        return option.text;
    return metrics.elidedText(option.text, option.textElideMode, room);
}

// Paints each cell's text as ShownPart says, so that the tooltips go with
// what is painted. A file name gives way in its middle, so that its
// extension shows; every other text at its end.
class TCellDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void InitOption(QStyleOptionViewItem* option, const QModelIndex& index) const { initStyleOption(option, index); }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QStyleOptionViewItem cell = option;
        initStyleOption(&cell, index);
        cell.text = ShownPart(cell);
        cell.textElideMode = Qt::ElideNone;
        const QStyle* style = cell.widget ? cell.widget->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &cell, painter, cell.widget);
    }

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        // A file name gives way in its middle; a line that spans its row is no file name.
        const auto* tree = dynamic_cast<const TTaskTree*>(option->widget);
        if (index.column() == 0 &&
            !(tree && tree->isFirstColumnSpanned(index.row(), index.parent())))
            option->textElideMode = Qt::ElideMiddle;
    }
};

}  // namespace

TTaskNode::TTaskNode(const TTree& record) : QTreeWidgetItem(UserType), Data(record)
{
    for (int column = 1; column < 6; ++column)
        setTextAlignment(column, Qt::AlignCenter);
}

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
    lastChecked_ = checked;
    QTreeWidget* tree = treeWidget();
    const bool blocked = tree && tree->blockSignals(true);
    setCheckState(0, checked ? Qt::Checked : Qt::Unchecked);
    if (tree) {
        tree->blockSignals(blocked);
        tree->viewport()->update();
    }
}

QVariant TTaskNode::data(int column, int role) const
{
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
    if (role == Qt::ToolTipRole) {
        // The whole text where the cell shows less of it.
        const auto* tree = static_cast<const TTaskTree*>(treeWidget());
        const QString text = data(column, Qt::DisplayRole).toString();
        if (tree && tree->ShownText(this, column) != text)
            return text;
        return {};
    }
    return QTreeWidgetItem::data(column, role);
}

TTaskTree::TTaskTree(const QString& name, QWidget* parent) : QTreeWidget(parent)
{
    setObjectName(name);
    setItemDelegate(new TCellDelegate(this));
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
    node->lastChecked_ = true;
    node->setCheckState(0, Qt::Checked);
    addTopLevelItem(node);
    return node;
}

TTaskNode* TTaskTree::AddChild(TTaskNode* parent, const TTree& record, bool withCheckBox)
{
    auto* node = new TTaskNode(record);
    if (withCheckBox) {
        node->lastChecked_ = true;
        node->setCheckState(0, Qt::Checked);
    }
    parent->addChild(node);
    return node;
}

bool TTaskTree::IsSelected(const TTaskNode* node) const
{
    return node && selectionModel()->isSelected(indexFromItem(node));
}

std::vector<TTaskNode*> TTaskTree::SelectedNodes() const
{
    const QList<QTreeWidgetItem*> items = selectedItems();
    const QSet<QTreeWidgetItem*> selected(items.begin(), items.end());
    std::vector<TTaskNode*> nodes;
    if (selected.isEmpty())
        return nodes;
    for (QTreeWidgetItemIterator it(const_cast<TTaskTree*>(this)); *it; ++it)
        if (selected.contains(*it))
            nodes.push_back(static_cast<TTaskNode*>(*it));
    return nodes;
}

TTaskNode* TTaskTree::FirstSelected() const
{
    const auto nodes = SelectedNodes();
    return nodes.empty() ? nullptr : nodes.front();
}

int TTaskTree::SelectedCount() const { return static_cast<int>(selectedItems().size()); }

TTaskNode* TTaskTree::LastNode() const
{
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
    setCurrentItem(node, 0, QItemSelectionModel::ClearAndSelect);
}

int TTaskTree::CellWidthNeeded(int column, const QString& text)
{
    // The delegate's own measure of a root's cell with its check box and image.
    QStandardItemModel sample(1, columnCount());
    const QModelIndex index = sample.index(0, column);
    sample.setData(index, text, Qt::DisplayRole);
    if (column == 0) {
        sample.setData(index, QPixmap::fromImage(ProgramListImage("ImageList1", 0)), Qt::DecorationRole);
        sample.setData(index, Qt::Checked, Qt::CheckStateRole);
    }
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    int width = itemDelegate()->sizeHint(option, index).width();
    if (column == 0 && rootIsDecorated())
        width += indentation();
    return width;
}

int TTaskTree::ColumnsNeeded(const QString& sheet, const QStringList& profileNames, TColumnWidths& need)
{
    setStyleSheet(sheet);
    header()->ensurePolished();
    QString texts[] = {kFileNameSample, kDurationSample, kSizeSample, QString(), kSizeSample, kStateConverting};
    for (const QString& name : profileNames)
        if (fontMetrics().horizontalAdvance(name) > fontMetrics().horizontalAdvance(texts[3]))
            texts[3] = name;
    for (int c = 0; c < 6; ++c)
        need[c] = std::max(CellWidthNeeded(c, texts[c]), header()->sectionSizeHint(c));
    return std::accumulate(need.begin(), need.end(), 0);
}

QString TTaskTree::ChooseListFont(const QStringList& profileNames, int available, TColumnWidths& widths)
{
    const QFont chosen = FittingFont(font(), available, [&](const QFont& candidate) {
        return ColumnsNeeded(ListSheet(candidate), profileNames, widths);
    });
    const QString sheet = ListSheet(chosen);
    ColumnsNeeded(sheet, profileNames, widths);
    return sheet;
}

void TTaskTree::FitColumns(const QStringList& profileNames)
{
    // Measured with the program's own font, as the list is without a sheet.
    setStyleSheet(QString());
    ensurePolished();
    const int available = width() - 2 * frameWidth() - verticalScrollBar()->sizeHint().width();
    TColumnWidths widths{};
    const QString chosen = ChooseListFont(profileNames, available, widths);
    if (styleSheet() != chosen)
        setStyleSheet(chosen);

    int spare = available - std::accumulate(widths.begin(), widths.end(), 0);
    if (spare < 0) {
        // The short columns stay whole; the two names share what is left,
        // the same room for the text of each (a file name's cell holds its
        // check box and image besides), or what one needs less the other has.
        const int fixed[] = {CellWidthNeeded(0, QString()), CellWidthNeeded(3, QString())};
        const int need[] = {widths[0] - fixed[0], widths[3] - fixed[1]};
        const int room = std::max(0, widths[0] + widths[3] + spare - fixed[0] - fixed[1]);
        const int text0 = std::min(need[0], std::max(room / 2, room - need[1]));
        widths[0] = fixed[0] + text0;
        widths[3] = fixed[1] + room - text0;
        // Neither goes below its header, the other giving up what it can
        // spare above its own; where the headers need more than the row
        // has, the list scrolls sideways.
        const int floor0 = std::max(header()->sectionSizeHint(0), fixed[0]);
        const int floor3 = std::max(header()->sectionSizeHint(3), fixed[1]);
        if (widths[0] < floor0) {
            widths[3] = std::max(floor3, widths[3] - (floor0 - widths[0]));
            widths[0] = floor0;
        } else if (widths[3] < floor3) {
            widths[0] = std::max(floor0, widths[0] - (floor3 - widths[3]));
            widths[3] = floor3;
        }
    }
    // Room left over brings columns back to their design widths, left first;
    // then "Profile" takes it, and "States" the rest of the row.
    for (int c = 0; c < 6 && spare > 0; ++c) {
        const int more = std::min(spare, std::max(0, kDesignWidths[c] - widths[c]));
        widths[c] += more;
        spare -= more;
    }
    if (spare > 0)
        widths[3] += spare;
    for (int c = 0; c < 6; ++c)
        setColumnWidth(c, widths[c]);
    // The header stretches its last section again only when told.
    header()->setStretchLastSection(false);
    header()->setStretchLastSection(true);
}

bool TTaskTree::Spans(const TTaskNode* node) const
{
    const QModelIndex index = indexFromItem(node);
    return index.isValid() && isFirstColumnSpanned(index.row(), index.parent());
}

void TTaskTree::SpanEmptyRows(TTaskNode* node)
{
    bool empty = true;
    for (int column = 1; column < columnCount() && empty; ++column)
        empty = node->data(column, Qt::DisplayRole).toString().isEmpty();
    const QModelIndex index = indexFromItem(node);
    if (empty && index.isValid())
        setFirstColumnSpanned(index.row(), index.parent(), true);
    for (int i = 0; i < node->childCount(); ++i)
        SpanEmptyRows(node->Child(i));
}

void TTaskTree::rowsInserted(const QModelIndex& parent, int start, int end)
{
    QTreeWidget::rowsInserted(parent, start, end);
    // The records are whole when their nodes are added, and their column
    // texts never come or go afterwards.
    for (int row = start; row <= end; ++row)
        if (auto* node = static_cast<TTaskNode*>(itemFromIndex(model()->index(row, 0, parent))))
            SpanEmptyRows(node);
}

QString TTaskTree::ShownText(const TTaskNode* node, int column) const
{
    // The cell as the row paints it: the column's live width (the whole
    // row's for a first cell that spans it), less the tree's indentation in
    // the first.
    const QModelIndex index = indexFromItem(node, column);
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    static_cast<const TCellDelegate*>(itemDelegate())->InitOption(&option, index);
    int width = column == 0 && Spans(node) ? header()->length() : columnWidth(column);
    if (column == 0)
        width -= indentation() * (node->Level() + (rootIsDecorated() ? 1 : 0));
    option.rect = QRect(0, 0, width, itemDelegate()->sizeHint(option, index).height());
    return ShownPart(option);
}

void TTaskTree::contextMenuEvent(QContextMenuEvent* event)
{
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
