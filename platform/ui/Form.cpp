#include "platform/ui/Form.h"

#include <QAbstractButton>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QEventLoop>
#include <QPointer>
#include <QPushButton>
#include <QShowEvent>
#include <QTimer>

#include <algorithm>
#include <vector>

#include "platform/ui/Application.h"
#include "platform/ui/ModalResult.h"
#include "platform/ui/SkinControls.h"

namespace tessaro {
namespace {
TModalHandler& Handler()
{
    static TModalHandler handler;
    return handler;
}
// The running modal loops, innermost last (main thread only).
std::vector<QEventLoop*>& Loops()
{
    static std::vector<QEventLoop*> loops;
    return loops;
}
}  // namespace

void EndModalLoops()
{
    for (QEventLoop* loop : Loops())
        loop->exit();
}

TModalHandler SetModalHandler(TModalHandler handler)
{
    TModalHandler previous = std::move(Handler());
    Handler() = std::move(handler);
    return previous;
}

TForm::TForm(QWidget* parent) : QDialog(parent) {}

TForm::~TForm()
{
    if (loop_)
        loop_->exit();
}

int TForm::ShowModal()
{
    std::optional<TModalAction> action;
    if (TModalHandler handler = Handler())
        action = handler(*this);
    modalResult_ = mrNone;
    setWindowModality(Qt::ApplicationModal);
    show();
    if (QGuiApplication::platformName() != "offscreen")
        raise();
    activateWindow();

    QEventLoop loop;
    loop_ = &loop;
    Loops().push_back(&loop);
    QPointer<TForm> self(this);
    // The window system may report the activation late (or, offscreen, not at
    // all); the form is active once its loop runs.
    QTimer::singleShot(0, this, [this, action] {
        Activate();
        if (action && modalResult_ == mrNone) {
            int result = mrNone;
            CallHandler([&] { result = (*action)(*this); });
            if (result != mrNone)
                SetModalResult(result);
        }
    });
    // A hidden modal form keeps its loop; an ending application ends it. So
    // does a quit that Qt was asked for: every loop then returns at once, -1.
    while (self && modalResult_ == mrNone && !ApplicationTerminated())
        if (loop.exec(QEventLoop::DialogExec) == -1)
            break;
    std::erase(Loops(), &loop);
    if (!self)
        return mrCancel;
    loop_ = nullptr;
    hide();
    setWindowModality(Qt::NonModal);
    return modalResult_ == mrNone ? mrCancel : modalResult_;
}

void TForm::SetModalResult(int result)
{
    modalResult_ = result;
    if (result != mrNone && loop_)
        loop_->exit();
}

bool TForm::CloseQuery()
{
    bool canClose = true;
    if (OnCloseQuery) {
        // A query that raises keeps the form open.
        CallHandler([&] {
            canClose = false;
            bool answer = true;
            OnCloseQuery(this, answer);
            canClose = answer;
        });
    }
    return canClose;
}

void TForm::Close()
{
    if (closing_)
        return;
    closing_ = true;
    bool canClose = CloseQuery();
    closing_ = false;
    if (!canClose)
        return;
    CallHandler(OnClose, this);
    if (loop_)
        SetModalResult(mrCancel);
    else
        hide();
}

void TForm::BindModalResult(QAbstractButton* button, int result)
{
    QObject::connect(button, &QAbstractButton::clicked, this, [this, result] { SetModalResult(result); });
}

void TForm::closeEvent(QCloseEvent* event)
{
    // The close button asks the query; the form hides or ends its loop itself.
    event->ignore();
    Close();
}

void TForm::reject()
{
    // Esc is a click on the Cancel button where the form has one (nothing
    // while that button is unusable); otherwise it closes like the close button.
    for (QAbstractButton* child : findChildren<QAbstractButton*>()) {
        auto* button = dynamic_cast<TSkinButton*>(child);
        if (button && button->Cancel && button->window() == this) {
            if (button->isVisibleTo(this) && button->isEnabled())
                button->click();
            return;
        }
    }
    Close();
}

void TForm::accept() { SetModalResult(mrOk); }

void TForm::done(int result) { SetModalResult(result); }

void TForm::showEvent(QShowEvent* event)
{
    if (!event->spontaneous()) {
        // QDialog centres itself over its owner at every showing, and places
        // the frame by a guess that holds only before the window system has
        // framed it once: shown again, the form stays where it was last (or
        // where code has put it since).
        if (shownBefore_)
            setAttribute(Qt::WA_Moved);
        shownBefore_ = true;
        ArmDefaultButton();
    }
    QDialog::showEvent(event);
    // A restore from the taskbar is a spontaneous show: only explicit shows
    // run OnShow and begin a new showing.
    if (!event->spontaneous()) {
        activations_ = 0;
        CallHandler(OnShow, this);
    }
}

void TForm::ArmDefaultButton()
{
    // The form's buttons take Enter while focused (Qt's auto-default) only
    // where a default button takes it otherwise; without one, Enter on a
    // control that does not use it does nothing, as before.
    if (defaultButton_)
        return;
    const QList<TSkinButton*> buttons = findChildren<TSkinButton*>();
    const auto found = std::find_if(buttons.begin(), buttons.end(), [this](const TSkinButton* b) {
        return b->window() == this && b->isDefault();
    });
    if (found == buttons.end())
        return;
    defaultButton_ = *found;
    for (TSkinButton* button : buttons)
        if (button->window() == this)
            button->setAutoDefault(true);
}

void TForm::KeepFocusOffOtherButtons()
{
    // A button that holds the focus takes Enter itself. Whenever the form
    // becomes active (it opens, or a message or prompt it showed closes),
    // the focus is where it was or on the first control, but on no button
    // other than the default: Qt moves the focus on to the next button when
    // the focused one is disabled, and back to the button that opened a prompt.
    QAbstractButton* byDefault = defaultButton_;
    if (!byDefault || !byDefault->isVisibleTo(this) || !byDefault->isEnabled())
        return;
    QWidget* next = focusWidget();
    if (!next) {
        for (QWidget* w = nextInFocusChain(); w && w != this; w = w->nextInFocusChain()) {
            if ((w->focusPolicy() & Qt::TabFocus) && w->window() == this && w->isVisibleTo(this) && w->isEnabled()) {
                next = w;
                break;
            }
        }
    }
    if (qobject_cast<QPushButton*>(next) && next != byDefault)
        byDefault->setFocus();
}

void TForm::Activate()
{
    if (active_ || !isVisible())
        return;
    active_ = true;
    ++activations_;
    KeepFocusOffOtherButtons();
    CallHandler(OnActivate, this);
}

bool TForm::event(QEvent* event)
{
    if (event->type() == QEvent::WindowActivate)
        Activate();
    else if (event->type() == QEvent::WindowDeactivate)
        active_ = false;
    return QDialog::event(event);
}

void TForm::hideEvent(QHideEvent* event)
{
    active_ = false;
    QDialog::hideEvent(event);
    CallHandler(OnHide, this);
}

}  // namespace tessaro
