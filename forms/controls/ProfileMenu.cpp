/*
 * Makes a QMenu whose item sizes and item painting come from the window's handlers. A single
 * shared proxy style answers Qt's item-size queries by calling OnMeasureItem with the action that
 * initStyleOption placed in the option's styleObject; without that action, the style falls back to
 * its default size. paintEvent draws every visible row through OnDrawItem, and event() repaints
 * whenever the active row changes. showEvent carries out an OpenSubmenuOnShow request, then clears
 * it.
 */
#include "forms/controls/ProfileMenu.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QPaintEvent>
#include <QProxyStyle>
#include <QStyleOptionMenuItem>
#include <QTimer>

namespace tessaro {
namespace {

// Hands the size of each item to the menu's measure handler; the item's
// action travels in the option's style object (see initStyleOption).
class TMeasureStyle : public QProxyStyle {
public:
    QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                           const QWidget* widget) const override
    {
        // This cast fails for any widget that is not a TProfileMenu, and that widget gets the base
        // style's answer.
        auto* menu = dynamic_cast<const TProfileMenu*>(widget);
        auto* action = option ? qobject_cast<QAction*>(option->styleObject) : nullptr;
        if (type == CT_MenuItem && menu && action && menu->OnMeasureItem && !action->isSeparator()) {
            // The handler receives the style's default size and adjusts width and height in place.
            int width = size.width();
            int height = size.height();
            menu->OnMeasureItem(action, width, height);
            return {width, height};
        }
        return QProxyStyle::sizeFromContents(type, option, size, widget);
    }
    int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override
    {
        switch (metric) {
        // These 1-pixel margins leave exactly the room for the 1-pixel border that paintEvent
        // draws.
        case PM_MenuHMargin:
        case PM_MenuVMargin:
        case PM_MenuPanelWidth:
            return 1;
        default:
            return QProxyStyle::pixelMetric(metric, option, widget);
        }
    }
};

QStyle* MeasureStyle()
{
    // A single style for every menu, parented to the application so it is deleted with it;
    // QWidget::setStyle does not take ownership.
    static TMeasureStyle* style = [] {
        auto* s = new TMeasureStyle;
        s->setParent(qApp);
        return s;
    }();
    return style;
}

}  // namespace

TProfileMenu::TProfileMenu(const QString& name, QWidget* parent) : QMenu(parent)
{
    setObjectName(name);
    setStyle(MeasureStyle());
}

TProfileMenu* TProfileMenu::AddSubmenu(const QString& caption)
{
    auto* sub = new TProfileMenu(caption, this);
    sub->setTitle(caption);
    sub->parentMenu_ = this;
    // The handlers are copied at creation, so assigning new handlers to the parent later does not
    // reach submenus that already exist.
    sub->OnMeasureItem = OnMeasureItem;
    sub->OnDrawItem = OnDrawItem;
    addMenu(sub);
    return sub;
}

void TProfileMenu::initStyleOption(QStyleOptionMenuItem* option, const QAction* action) const
{
    QMenu::initStyleOption(option, action);
    option->styleObject = const_cast<QAction*>(action);
    // The style sheet must not size the items by their selected look.
    option->state &= ~QStyle::State_Selected;
}

bool TProfileMenu::event(QEvent* event)
{
    const bool handled = QMenu::event(event);
    // Checked after every event, once the base class has handled it, since the pointer, the keys
    // and timers can all move the active action.
    if (activeAction() != paintedActive_) {
        paintedActive_ = activeAction();
        update();
    }
    return handled;
}

void TProfileMenu::paintEvent(QPaintEvent* event)
{
    // Recorded at paint time so that event() does not ask for a second repaint of the same state.
    paintedActive_ = activeAction();
    QPainter canvas(this);
    canvas.fillRect(rect(), Qt::white);
    for (QAction* action : actions()) {
        if (!action->isVisible())
            continue;
        QRect r = actionGeometry(action);
        if (!event->rect().intersects(r))
            continue;
        if (action->isSeparator()) {
            canvas.setPen(QColor(0xc0, 0xcc, 0xd8));
            canvas.drawLine(r.left() + 2, r.center().y(), r.right() - 2, r.center().y());
            continue;
        }
        canvas.save();
        // The clip keeps a handler's drawing inside its own row; restore removes the clip before
        // the next row.
        canvas.setClipRect(r);
        if (OnDrawItem)
            OnDrawItem(action, canvas, r, action == activeAction());
        canvas.restore();
    }
    canvas.setPen(QColor(0x8a, 0xa2, 0xba));
    // The rectangle is shrunk by one because a 1-pixel pen draws one pixel past the right and
    // bottom edges.
    canvas.drawRect(rect().adjusted(0, 0, -1, -1));
}

void TProfileMenu::showEvent(QShowEvent* event)
{
    QMenu::showEvent(event);
    QAction* item = openOnShow_;
    // Cleared before use, so the request applies to this showing only.
    openOnShow_ = nullptr;
    if (!item || !item->menu())
        return;
    // The keyboard's way into a submenu: no synthetic click, no pointer move.
    QTimer::singleShot(0, this, [this, item] {
        if (!isVisible())
            return;
        setActiveAction(item);
        QKeyEvent right(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier);
        QCoreApplication::sendEvent(this, &right);
        // The keyboard's way lands on the first item; the pointer has not been there.
        if (QMenu* sub = item->menu())
            sub->setActiveAction(nullptr);
    });
}

}  // namespace tessaro
