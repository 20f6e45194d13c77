#include "platform/ui/Skin.h"

#include <QApplication>
#include <QStyleFactory>

namespace tessaro {

QString SkinStyleSheet()
{
    // A focused combo, edit or button wears a frame of two pixels (a combo or
    // button gives up a pixel of its padding for it, so that its text stays
    // put); a list only colours its frame. A default button is tinted, a
    // disabled control greys its text and frame. The sheet draws the spin
    // buttons but no arrows on them: TSkinSpinEdit paints those.
    return QStringLiteral(R"(
QWidget { color: #283d51; font-size: 9pt; }
QDialog, QMainWindow { background: #eef2f6; }
QPushButton {
  background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #ffffff, stop:1 #d8e2ec);
  border: 1px solid #8aa2ba; border-radius: 3px; padding: 3px 12px; min-height: 18px;
}
QPushButton:hover { border-color: #2876d4; }
QPushButton:default {
  background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #f4f8fd, stop:1 #bcd4ee);
  border-color: #2876d4;
}
QPushButton:focus { border: 2px solid #2876d4; padding: 2px 11px; }
QPushButton:pressed { background: #c4d4e6; }
QPushButton:disabled { color: #a0aab4; border-color: #c0ccd8; }
QComboBox, QLineEdit, QSpinBox, QDoubleSpinBox, QListWidget, QListView, QTreeView {
  background: #ffffff; border: 1px solid #8aa2ba; border-radius: 2px;
  selection-background-color: #2876d4; selection-color: #ffffff;
}
QComboBox { padding: 1px 4px; }
QLineEdit:read-only { background: #f4f6f8; }
QComboBox:focus { border: 2px solid #2876d4; padding: 0px 3px; }
QLineEdit:focus, QSpinBox:focus, QDoubleSpinBox:focus { border: 2px solid #2876d4; }
QListWidget:focus, QListView:focus, QTreeView:focus { border-color: #2876d4; }
QComboBox:disabled, QLineEdit:disabled, QSpinBox:disabled, QDoubleSpinBox:disabled,
QListWidget:disabled, QListView:disabled, QTreeView:disabled {
  color: #a0aab4; background: #eef0f2; border-color: #c0ccd8;
}
QLabel:disabled, QCheckBox:disabled, QRadioButton:disabled, QGroupBox:disabled { color: #a0aab4; }
QSpinBox::up-button, QSpinBox::down-button {
  subcontrol-origin: padding; width: 15px; border-left: 1px solid #b4c4d4;
  background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #ffffff, stop:1 #d8e2ec);
}
QSpinBox::up-button { subcontrol-position: top right; }
QSpinBox::down-button { subcontrol-position: bottom right; }
QSpinBox::up-button:pressed, QSpinBox::down-button:pressed { background: #c4d4e6; }
QSpinBox::up-button:disabled, QSpinBox::down-button:disabled { background: #eef0f2; border-left-color: #c0ccd8; }
QProgressBar { border: 1px solid #8aa2ba; border-radius: 2px; background: #ffffff; text-align: center; }
QProgressBar::chunk { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #5ea2ec, stop:1 #2876d4); }
QSlider::groove:horizontal { height: 4px; background: #b4c4d4; border-radius: 2px; }
QSlider::handle:horizontal { width: 10px; margin: -5px 0; background: #2876d4; border-radius: 4px; }
QSlider::groove:horizontal:disabled { background: #d4dce4; }
QSlider::handle:horizontal:disabled { background: #b4c0cc; }
QTabWidget::pane { border: 1px solid #8aa2ba; }
QTabBar::tab { background: #d8e2ec; border: 1px solid #8aa2ba; padding: 3px 10px; }
QTabBar::tab:selected { background: #ffffff; }
QMenuBar { background: #dfe7ef; }
QMenu { background: #ffffff; border: 1px solid #8aa2ba; }
QMenu::item:selected { background: #2876d4; color: #ffffff; }
QMenu::item:disabled { color: #a0aab4; }
QGroupBox { border: 1px solid #8aa2ba; border-radius: 3px; margin-top: 8px; }
QGroupBox::title { subcontrol-origin: margin; left: 8px; }
)");
}

void ApplySkin(QApplication& app)
{
    if (QStyle* style = QStyleFactory::create("Fusion"))
        app.setStyle(style);
    app.setStyleSheet(SkinStyleSheet());
}

}  // namespace tessaro
