// A popup menu whose items the window measures and draws itself, as the
// profile menu needs (icons, two-line captions, heights of its own). Sizes
// reach Qt's menu layout through a proxy style; painting is the window's.
// Submenus made with AddSubmenu share the handlers. Main thread only.
#pragma once

#include <QMenu>

#include <functional>

namespace tessaro {

class TProfileMenu : public QMenu {
public:
    explicit TProfileMenu(const QString& name, QWidget* parent = nullptr);

    // A submenu of this menu with the same handlers, under a new item.
    TProfileMenu* AddSubmenu(const QString& caption);
    // The menu this one hangs under; null for the top level.
    TProfileMenu* ParentMenu() const { return parentMenu_; }

    // Opens the submenu of Item once this menu has shown (no pointer move).
    void OpenSubmenuOnShow(QAction* item) { openOnShow_ = item; }

    std::function<void(QAction* item, int& width, int& height)> OnMeasureItem;
    std::function<void(QAction* item, QPainter& canvas, const QRect& rect, bool selected)> OnDrawItem;

protected:
    void initStyleOption(QStyleOptionMenuItem* option, const QAction* action) const override;
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool event(QEvent* event) override;

private:
    // The row drawn selected at the last paint: a change repaints every row,
    // since the window's drawing of one row may depend on which is selected.
    QAction* paintedActive_ = nullptr;
    TProfileMenu* parentMenu_ = nullptr;
    QAction* openOnShow_ = nullptr;
};

}  // namespace tessaro
