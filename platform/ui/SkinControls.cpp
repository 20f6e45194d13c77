/*
 * Wraps each Qt control in a skinned subclass that takes an object name and forwards Qt's signals
 * to assignable handler fields through Raise and RaiseMouse. Because these are connected signals,
 * handlers run for changes made from code as well as by the user. The combo box has an opt-in
 * fitting mode: FitItems connects FitCurrentItem, and Fitted caches the shown text and font by
 * field width, text and font, which paintEvent, the tooltip and ShownText then read. The edit and
 * spin box decide in keyPressEvent whether Enter stops there, the spin box paints its own arrows
 * over the style's, and the slider can jump to a click before Qt starts the drag.
 */
#include "platform/ui/SkinControls.h"

#include <QAbstractItemView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyleOptionComboBox>
#include <QStyleOptionSlider>
#include <QStyleOptionSpinBox>
#include <QStylePainter>

#include <algorithm>

#include "platform/ui/Application.h"
#include "platform/ui/FittingFont.h"
#include "platform/ui/Form.h"
#include "platform/ui/Skin.h"

namespace tessaro {
namespace {

void Raise(const TNotifyEvent& handler, QObject* sender) { CallHandler(handler, sender); }

bool IsEnter(const QKeyEvent* e) { return e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter; }

void RaiseMouse(const TMouseEvent& handler, QObject* sender, QMouseEvent* e)
{
    // The pointer position in widget coordinates, rounded to whole pixels.
    CallHandler(handler, sender, e->button(), e->modifiers(), e->position().toPoint().x(),
                e->position().toPoint().y());
}

}  // namespace

TSkinButton::TSkinButton(const QString& name, const QString& caption, QWidget* parent)
    : QPushButton(caption, parent)
{
    setObjectName(name);
    // Off, so that taking focus alone does not make this the button Enter presses in a dialog.
    setAutoDefault(false);
    // The form's result is set first, so that OnClick may still take it back.
    connect(this, &QPushButton::clicked, this, [this] {
        // Zero means no modal result; in a window that is not a TForm nothing is set, but OnClick
        // still runs.
        if (ModalResult != 0)
            if (auto* form = dynamic_cast<TForm*>(window()))
                form->SetModalResult(ModalResult);
        Raise(OnClick, this);
    });
}

TSkinComboBox::TSkinComboBox(const QString& name, QWidget* parent) : QComboBox(parent)
{
    setObjectName(name);
    // currentTextChanged also fires for setCurrentIndex and SetText from code, but not when the
    // index moves between items of the same text.
    connect(this, &QComboBox::currentTextChanged, this, [this] { Raise(OnChange, this); });
}

void TSkinComboBox::SetText(const std::string& text)
{
    // MatchFixedString compares whole texts without case; no match gives -1, which leaves no item
    // selected.
    setCurrentIndex(findText(QString::fromStdString(text), Qt::MatchFixedString));
}

void TSkinComboBox::FitItems()
{
    // A second call would connect FitCurrentItem again and run it twice per change.
    if (fitItems_)
        return;
    fitItems_ = true;
    connect(this, &QComboBox::currentTextChanged, this, &TSkinComboBox::FitCurrentItem);
    FitCurrentItem();
}

const TSkinComboBox::TFit& TSkinComboBox::Fitted() const
{
    // The font and the field's margins are the sheet's once polished.
    ensurePolished();
    QStyleOptionComboBox option;
    initStyleOption(&option);
    // The style draws the item a pixel inside its field on either side.
    const int room = style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this).width() - 2;
    const QString text = currentText();
    // room starts at -1, so the first call fits; after that a refit happens only when the width,
    // text or font has changed.
    if (fit_.room == room && fit_.text == text && fit_.font == font())
        return fit_;
    fit_.text = text;
    fit_.font = font();
    fit_.room = room;
    // FittingFont is given this lambda to measure the current text in a candidate font.
    fit_.shownFont = FittingFont(font(), room, [&](const QFont& f) { return QFontMetrics(f).horizontalAdvance(text); });
    const QFontMetrics metrics(fit_.shownFont);
    // elidedText cuts a text some tenths of a pixel sooner than it was measured.
    fit_.shownText = metrics.horizontalAdvance(text) <= room ? text : metrics.elidedText(text, Qt::ElideRight, room);
    return fit_;
}

void TSkinComboBox::MatchToolTip()
{
    const TFit& fit = Fitted();
    // An empty tooltip while the whole item is shown.
    const QString tip = fit.shownText == fit.text ? QString() : fit.text;
    // Compared first, since paintEvent calls this on every paint.
    if (toolTip() != tip)
        setToolTip(tip);
}

void TSkinComboBox::FitCurrentItem()
{
    // Resizes and font changes call this too; nothing is fitted until FitItems.
    if (!fitItems_)
        return;
    MatchToolTip();
    update();
}

bool TSkinComboBox::event(QEvent* event)
{
    // The tooltip shown is the one of the item shown.
    if (event->type() == QEvent::ToolTip && fitItems_)
        MatchToolTip();
    return QComboBox::event(event);
}

void TSkinComboBox::changeEvent(QEvent* event)
{
    QComboBox::changeEvent(event);
    // After the base handler, so font() already returns the new font.
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        FitCurrentItem();
}

void TSkinComboBox::resizeEvent(QResizeEvent* event)
{
    QComboBox::resizeEvent(event);
    // The field's width is the room the item is fitted to.
    FitCurrentItem();
}

void TSkinComboBox::paintEvent(QPaintEvent* event)
{
    // An editable combo shows its text in its line edit, so the base painting stands.
    if (!fitItems_ || isEditable()) {
        QComboBox::paintEvent(event);
        return;
    }
    MatchToolTip();
    const TFit& fit = Fitted();
    // QComboBox's own painting, the item in the type and length it was fitted to.
    QStylePainter painter(this);
    painter.setPen(palette().color(QPalette::Text));
    QStyleOptionComboBox option;
    initStyleOption(&option);
    // Frame, field and arrow come from the unchanged option; only the label uses the fitted text
    // and font.
    painter.drawComplexControl(QStyle::CC_ComboBox, option);
    option.currentText = fit.shownText;
    painter.setFont(fit.shownFont);
    painter.drawControl(QStyle::CE_ComboBoxLabel, option);
}

void TSkinComboBox::showPopup()
{
    if (fitItems_) {
        QAbstractItemView* list = view();
        // The widest item plus the frame on both sides; with 20 items and maxVisibleItems 10 the
        // list scrolls, so the scroll bar's width is added.
        int width = list->sizeHintForColumn(0) + 2 * list->frameWidth();
        if (count() > maxVisibleItems())
            width += list->verticalScrollBar()->sizeHint().width();
        list->setMinimumWidth(width);
    }
    QComboBox::showPopup();
}

TSkinEdit::TSkinEdit(const QString& name, QWidget* parent) : QLineEdit(parent)
{
    setObjectName(name);
    connect(this, &QLineEdit::textChanged, this, [this] { Raise(OnChange, this); });
}

void TSkinEdit::keyPressEvent(QKeyEvent* event)
{
    // Enter passes on unless there is typing not yet taken and a visible, enabled button to take
    // it; QPointer reads null once the button is deleted.
    if (IsEnter(event) && EnterButton && isModified() && EnterButton->isVisible() && EnterButton->isEnabled()) {
        EnterButton->click();
        // Accepted, so the key does not reach the form's default button.
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

TSkinSpinEdit::TSkinSpinEdit(const QString& name, QWidget* parent) : QSpinBox(parent)
{
    setObjectName(name);
    // 1 << 30 is 1073741824, in place of QSpinBox's own maximum of 99.
    setMaximum(1 << 30);
    connect(this, &QSpinBox::valueChanged, this, [this] { Raise(OnChange, this); });
}

void TSkinSpinEdit::keyPressEvent(QKeyEvent* event)
{
    // QAbstractSpinBox takes the typed number on Enter, then passes the key on.
    const bool typed = IsEnter(event) && !isReadOnly() && cleanText() != textFromValue(value());
    QSpinBox::keyPressEvent(event);
    if (typed)
        event->accept();
}

void TSkinSpinEdit::paintEvent(QPaintEvent* event)
{
    QSpinBox::paintEvent(event);
    // Without buttons there are no arrows to draw.
    if (buttonSymbols() == QAbstractSpinBox::NoButtons)
        return;
    QStyleOptionSpinBox option;
    initStyleOption(&option);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const auto arrow = [&](QStyle::SubControl part, bool up, bool usable) {
        const QRectF r = style()->subControlRect(QStyle::CC_SpinBox, &option, part, this);
        // Half the arrow's width, bounded by the rectangle's width and height: in a 16 by 10
        // rectangle it is min(4.5, 4.67) = 4.5, giving a triangle 9 wide and 4.5 tall about the
        // centre.
        const qreal half = std::min((r.width() - 7) / 2, (r.height() - 3) / 1.5);
        if (half < 1)
            return;
        const QPointF c = r.center();
        // For the up arrow tip is negative, so the base lies below the centre and the apex above
        // it.
        const qreal tip = up ? -half / 2 : half / 2;
        const QPointF points[] = {{c.x() - half, c.y() - tip}, {c.x() + half, c.y() - tip}, {c.x(), c.y() + tip}};
        painter.setBrush(QColor::fromRgb(usable ? skin::kText : skin::kDisabledText));
        painter.drawPolygon(points, 3);
    };
    // An arrow is greyed when the control is disabled or read-only, or when stepEnabled reports
    // that its step is not allowed, as at the maximum for the up arrow.
    const bool usable = isEnabled() && !isReadOnly();
    arrow(QStyle::SC_SpinBoxUp, true, usable && (stepEnabled() & StepUpEnabled));
    arrow(QStyle::SC_SpinBoxDown, false, usable && (stepEnabled() & StepDownEnabled));
}

TSkinSlider::TSkinSlider(const QString& name, QWidget* parent) : QSlider(Qt::Horizontal, parent)
{
    setObjectName(name);
    connect(this, &QSlider::valueChanged, this, [this] { Raise(OnChange, this); });
}

void TSkinSlider::mousePressEvent(QMouseEvent* event)
{
    // Raised before any jump, so the handler runs before the OnChange the jump causes.
    RaiseMouse(OnMouseDown, this, event);
    if (JumpsToClick && event->button() == Qt::LeftButton && orientation() == Qt::Horizontal) {
        QStyleOptionSlider option;
        initStyleOption(&option);
        const QRect handle = style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, this);
        const QPoint at = event->position().toPoint();
        if (!handle.contains(at)) {
            const QRect groove = style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderGroove, this);
            // The knob's centre can travel the groove less one knob width; at least 1 is passed,
            // so the span is never zero or negative.
            const int span = groove.width() - handle.width();
            const int x = at.x() - groove.x() - handle.width() / 2;
            // With the groove at x 0 and 200 wide, a knob 20 wide and a click at 110, x is 100 and
            // span 180, so a slider from 0 to 100 gets about 56.
            setValue(QStyle::sliderValueFromPosition(minimum(), maximum(), x, std::max(span, 1), option.upsideDown));
            // The press then lands on the knob under the pointer: a drag from there.
        }
    }
    QSlider::mousePressEvent(event);
}

void TSkinSlider::mouseReleaseEvent(QMouseEvent* event)
{
    // Base first, so the value is final when OnMouseUp runs.
    QSlider::mouseReleaseEvent(event);
    RaiseMouse(OnMouseUp, this, event);
}

TSkinCheckBox::TSkinCheckBox(const QString& name, const QString& caption, QWidget* parent)
    : QCheckBox(caption, parent)
{
    setObjectName(name);
    connect(this, &QCheckBox::toggled, this, [this] { Raise(OnClick, this); });
}

TSkinRadioButton::TSkinRadioButton(const QString& name, const QString& caption, QWidget* parent)
    : QRadioButton(caption, parent)
{
    setObjectName(name);
    connect(this, &QRadioButton::toggled, this, [this](bool on) {
        // Only the button turning on raises OnClick, so a switch within a group raises it once
        // rather than also for the button turning off.
        if (on)
            Raise(OnClick, this);
    });
}

TSkinListBox::TSkinListBox(const QString& name, QWidget* parent) : QListWidget(parent)
{
    setObjectName(name);
    // itemClicked comes from the mouse only, so setting the row from code raises no OnClick.
    connect(this, &QListWidget::itemClicked, this, [this] { Raise(OnClick, this); });
}

TSkinGauge::TSkinGauge(const QString& name, QWidget* parent) : QProgressBar(parent)
{
    setObjectName(name);
    // Qt replaces %p with the percentage done.
    setFormat("%p %");
}

TSkinPageControl::TSkinPageControl(const QString& name, QWidget* parent) : QTabWidget(parent)
{
    setObjectName(name);
}

}  // namespace tessaro
