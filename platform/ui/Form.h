// A form with the VCL's modal behaviour: ShowModal answers the modal result,
// the modal loop ends only on a modal result (hiding the window does not end
// it), and Esc and the close button go through the close query. A form with
// a Cancel button (TSkinButton::Cancel) takes Esc as a click on it; a form
// with a default button (setDefault) takes Enter as a click on the focused
// button, or else on the default one, and becomes active with the focus on
// no other button. Shown again, a form keeps its place.
#pragma once

#include <QDialog>
#include <QPointer>

#include <functional>
#include <optional>
#include <string>

class QAbstractButton;
class QEventLoop;

namespace tessaro {

class TForm : public QDialog {
public:
    explicit TForm(QWidget* parent = nullptr);
    ~TForm() override;

    // Shows the form and runs its modal loop until a modal result is set.
    int ShowModal();
    bool InModalLoop() const { return loop_ != nullptr; }
    int ModalResult() const { return modalResult_; }
    // Setting a result other than mrNone ends the modal loop.
    void SetModalResult(int result);

    // The VCL's Close: asks the close query; a modal form then ends with mrCancel,
    // any other form hides.
    void Close();

    // A button whose click sets the form's modal result.
    void BindModalResult(QAbstractButton* button, int result);

    // Handlers: the close query may refuse; OnClose runs once it allowed the
    // close. OnShow runs each time the form is shown from code, not when the
    // window system restores it.
    std::function<void(QObject* sender, bool& canClose)> OnCloseQuery;
    std::function<void(QObject* sender)> OnClose;
    std::function<void(QObject* sender)> OnShow;
    std::function<void(QObject* sender)> OnHide;
    // Runs when the form becomes the active window; a modal showing always
    // activates it once, before anything else happens in its loop.
    std::function<void(QObject* sender)> OnActivate;
    // Inside OnActivate: this is the showing's first activation. A message,
    // prompt or other window that closes over the form activates it again;
    // a form's opening work (its Cancel snapshot, loading its file) runs only
    // at the first.
    bool FirstActivationOfShowing() const { return activations_ == 1; }

protected:
    virtual bool CloseQuery();

    void closeEvent(QCloseEvent* event) override;
    void reject() override;
    void accept() override;
    void done(int result) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool event(QEvent* event) override;

private:
    void Activate();
    void ArmDefaultButton();
    void KeepFocusOffOtherButtons();

    int modalResult_ = 0;
    QEventLoop* loop_ = nullptr;
    bool closing_ = false;
    bool active_ = false;  // activation already reported, no deactivation since
    int activations_ = 0;  // activations reported since the form was last shown from code
    bool shownBefore_ = false;
    QPointer<QAbstractButton> defaultButton_;  // the one the layout made default
};

// What a test does with a form when it shows modally: the action runs inside
// the modal loop once the form shows and answers the modal result (mrNone:
// keep the loop running, the action arranged the result another way).
using TModalAction = std::function<int(TForm&)>;
// Asked on every ShowModal: an action, or none to run the real loop alone.
using TModalHandler = std::function<std::optional<TModalAction>(TForm&)>;
TModalHandler SetModalHandler(TModalHandler handler);

// Ends every running modal loop (the application is ending).
void EndModalLoops();

}  // namespace tessaro
