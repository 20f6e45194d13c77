// The skinned controls as Qt widgets, with the VCL behaviour the windows rely
// on: change handlers run for changes made from code as well as by the user,
// a check box's click handler runs when its state is set from code, a button
// may carry the modal result of its form.
#pragma once

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QTabWidget>

#include <functional>
#include <string>

namespace tessaro {

using TNotifyEvent = std::function<void(QObject* sender)>;
using TMouseEvent =
    std::function<void(QObject* sender, Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y)>;

class TSkinButton : public QPushButton {
public:
    TSkinButton(const QString& name, const QString& caption, QWidget* parent);
    TNotifyEvent OnClick;
    // Not mrNone: a click sets the form's modal result, then runs OnClick.
    int ModalResult = 0;
    // The form's Cancel button: Esc clicks it, so its handler runs as for a click.
    bool Cancel = false;
};

class TSkinComboBox : public QComboBox {
public:
    TSkinComboBox(const QString& name, QWidget* parent);
    int ItemIndex() const { return currentIndex(); }
    void SetItemIndex(int index) { setCurrentIndex(index); }
    std::string Text() const { return currentText().toStdString(); }
    // Selects the item of this text (ignoring case), else no item.
    void SetText(const std::string& text);
    TNotifyEvent OnChange;

    // From now on the closed combo shows its current item whole, in a type
    // no more than a point under its own where that is enough, else elided
    // with the whole item as its tooltip; the open list is as wide as its
    // widest item.
    void FitItems();
    // The current item as the closed combo shows it, and the type it shows it in.
    QString ShownText() const { return fitItems_ ? Fitted().shownText : currentText(); }
    QFont ShownFont() const { return fitItems_ ? Fitted().shownFont : font(); }
    void showPopup() override;

protected:
    bool event(QEvent* event) override;
    void changeEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // The current item fitted to the field: the text and type it was fitted
    // for, and what the closed combo shows of it.
    struct TFit {
        QString text;
        QFont font;
        int room = -1;
        QString shownText;
        QFont shownFont;
    };
    // The fit of the current item as it is now. A change made while the
    // combo's signals are blocked raises nothing, so the fit is checked
    // against the item whenever it is asked for.
    const TFit& Fitted() const;
    // The whole item as the tooltip where the combo shows less of it.
    void MatchToolTip();
    // The tooltip and the painting brought in step with the current item.
    void FitCurrentItem();
    bool fitItems_ = false;
    mutable TFit fit_;
};

class TSkinEdit : public QLineEdit {
public:
    TSkinEdit(const QString& name, QWidget* parent);
    TNotifyEvent OnChange;
    // The button that takes what was typed: Enter clicks it while the text
    // holds typing it has not taken yet, and the form does not see that Enter.
    QPointer<QAbstractButton> EnterButton;

protected:
    void keyPressEvent(QKeyEvent* event) override;
};

// The numeric and track edits; the skin's spin buttons get their arrows here.
// Enter that takes a typed number (one not yet the value) ends there; any
// other Enter goes on to the form's default button.
class TSkinSpinEdit : public QSpinBox {
public:
    TSkinSpinEdit(const QString& name, QWidget* parent);
    TNotifyEvent OnChange;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
};

// The sliders and track bars; OnMouseDown and OnMouseUp let a seek bar know it is held.
class TSkinSlider : public QSlider {
public:
    TSkinSlider(const QString& name, QWidget* parent);
    // A left click beside the knob puts the knob there and holds it, as a
    // player's seek bar does, instead of stepping a page towards the click.
    bool JumpsToClick = false;
    TNotifyEvent OnChange;
    TMouseEvent OnMouseDown;
    TMouseEvent OnMouseUp;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
};

class TSkinCheckBox : public QCheckBox {
public:
    TSkinCheckBox(const QString& name, const QString& caption, QWidget* parent);
    TNotifyEvent OnClick;
};

class TSkinRadioButton : public QRadioButton {
public:
    TSkinRadioButton(const QString& name, const QString& caption, QWidget* parent);
    TNotifyEvent OnClick;
};

class TSkinListBox : public QListWidget {
public:
    TSkinListBox(const QString& name, QWidget* parent);
    int ItemIndex() const { return currentRow(); }
    void SetItemIndex(int index) { setCurrentRow(index); }
    TNotifyEvent OnClick;
};

// A gauge: the percentage as its text ("42 %").
class TSkinGauge : public QProgressBar {
public:
    TSkinGauge(const QString& name, QWidget* parent);
};

class TSkinPageControl : public QTabWidget {
public:
    TSkinPageControl(const QString& name, QWidget* parent);
};

}  // namespace tessaro
