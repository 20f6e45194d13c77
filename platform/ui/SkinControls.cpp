#include "platform/ui/SkinControls.h"

#include <QMouseEvent>

#include "platform/ui/Application.h"
#include "platform/ui/Form.h"

namespace tessaro {
namespace {

void Raise(const TNotifyEvent& handler, QObject* sender) { CallHandler(handler, sender); }

void RaiseMouse(const TMouseEvent& handler, QObject* sender, QMouseEvent* e)
{
    CallHandler(handler, sender, e->button(), e->modifiers(), e->position().toPoint().x(),
                e->position().toPoint().y());
}

}  // namespace

TSkinButton::TSkinButton(const QString& name, const QString& caption, QWidget* parent)
    : QPushButton(caption, parent)
{
    setObjectName(name);
    setAutoDefault(false);
    // The form's result is set first, so that OnClick may still take it back.
    connect(this, &QPushButton::clicked, this, [this] {
        if (ModalResult != 0)
            if (auto* form = dynamic_cast<TForm*>(window()))
                form->SetModalResult(ModalResult);
        Raise(OnClick, this);
    });
}

TSkinComboBox::TSkinComboBox(const QString& name, QWidget* parent) : QComboBox(parent)
{
    setObjectName(name);
    connect(this, &QComboBox::currentTextChanged, this, [this] { Raise(OnChange, this); });
}

void TSkinComboBox::SetText(const std::string& text)
{
    setCurrentIndex(findText(QString::fromStdString(text), Qt::MatchFixedString));
}

TSkinEdit::TSkinEdit(const QString& name, QWidget* parent) : QLineEdit(parent)
{
    setObjectName(name);
    connect(this, &QLineEdit::textChanged, this, [this] { Raise(OnChange, this); });
}

TSkinSpinEdit::TSkinSpinEdit(const QString& name, QWidget* parent) : QSpinBox(parent)
{
    setObjectName(name);
    setMaximum(1 << 30);
    connect(this, &QSpinBox::valueChanged, this, [this] { Raise(OnChange, this); });
}

TSkinSlider::TSkinSlider(const QString& name, QWidget* parent) : QSlider(Qt::Horizontal, parent)
{
    setObjectName(name);
    connect(this, &QSlider::valueChanged, this, [this] { Raise(OnChange, this); });
}

void TSkinSlider::mousePressEvent(QMouseEvent* event)
{
    RaiseMouse(OnMouseDown, this, event);
    QSlider::mousePressEvent(event);
}

void TSkinSlider::mouseReleaseEvent(QMouseEvent* event)
{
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
        if (on)
            Raise(OnClick, this);
    });
}

TSkinListBox::TSkinListBox(const QString& name, QWidget* parent) : QListWidget(parent)
{
    setObjectName(name);
    connect(this, &QListWidget::itemClicked, this, [this] { Raise(OnClick, this); });
}

TSkinGauge::TSkinGauge(const QString& name, QWidget* parent) : QProgressBar(parent)
{
    setObjectName(name);
    setFormat("%p %");
}

TSkinPageControl::TSkinPageControl(const QString& name, QWidget* parent) : QTabWidget(parent)
{
    setObjectName(name);
}

}  // namespace tessaro
