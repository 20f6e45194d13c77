/*
 * A delegate that hands the painting of each list row to a callback. The constructor makes it both
 * the list's child and its delegate. paint sets the painter's font, brush and pen for the row's
 * selection and window state, calls the callback with the row number, and then draws the style's
 * focus frame over it. sizeHint gives every row the same height.
 */
#include "platform/ui/OwnerDrawItems.h"

#include <QAbstractItemView>
#include <QPainter>
#include <QStyle>

#include <utility>

namespace tessaro {

TOwnerDrawItems::TOwnerDrawItems(QAbstractItemView* list, int itemHeight, int textLeft, TDrawItemEvent drawItem)
    : QStyledItemDelegate(list), itemHeight_(itemHeight), textLeft_(textLeft), drawItem_(std::move(drawItem))
{
    list->setItemDelegate(this);
}

void TOwnerDrawItems::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const bool selected = option.state & QStyle::State_Selected;
    const QPalette::ColorGroup group = option.state & QStyle::State_Active ? QPalette::Active : QPalette::Inactive;
    // Saved and restored around the callback, so whatever the callback changes on the painter
    // doesn't reach the focus frame.
    painter->save();
    painter->setFont(option.font);
    painter->setBrush(option.palette.brush(group, selected ? QPalette::Highlight : QPalette::Base));
    painter->setPen(option.palette.color(group, selected ? QPalette::HighlightedText : QPalette::Text));
    if (drawItem_)
        drawItem_(*painter, index.row(), option.rect, selected);
    painter->restore();
    if (option.state & QStyle::State_HasFocus) {
        QStyleOptionFocusRect focus;
        // Copies the common option fields (rect, state, palette) into the focus option.
        focus.QStyleOption::operator=(option);
        focus.backgroundColor = option.palette.color(group, selected ? QPalette::Highlight : QPalette::Base);
        if (const QWidget* widget = option.widget)
            widget->style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, painter, widget);
    }
}

QSize TOwnerDrawItems::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const int text = option.fontMetrics.horizontalAdvance(index.data(Qt::DisplayRole).toString());
    // The width is the text start, the text advance and a 5 pixel margin; textLeft 20 and a 100
    // pixel text give 125.
    return {textLeft_ + text + 5, itemHeight_};
}

}  // namespace tessaro
