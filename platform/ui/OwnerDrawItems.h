// The entries of a list drawn by the program, as an owner-drawn list box
// draws them: every entry has the same height, and the form's handler paints
// each one into its area, on a canvas whose brush and pen are already the
// colours of a plain or a selected entry.
#pragma once

#include <QStyledItemDelegate>

#include <functional>

class QAbstractItemView;

namespace tessaro {

using TDrawItemEvent = std::function<void(QPainter& canvas, int index, const QRect& rect, bool selected)>;

class TOwnerDrawItems : public QStyledItemDelegate {
public:
    // Installs itself on the list, which owns it. TextLeft: where the handler
    // starts an entry's text.
    TOwnerDrawItems(QAbstractItemView* list, int itemHeight, int textLeft, TDrawItemEvent drawItem);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    // The entry's height; wide enough for its text after the picture, so that
    // a long path scrolls instead of being cut.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    int itemHeight_;
    int textLeft_;
    TDrawItemEvent drawItem_;
};

}  // namespace tessaro
