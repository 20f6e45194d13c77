/*
 * Routes every message box of the program through one replaceable handler. MessageDlg and
 * SystemMessageBox fill a TMessage and pass it to ShowMessageBox. That function calls the
 * installed handler if there is one, and otherwise runs a real QMessageBox over the active window.
 * SetMessageHandler swaps the handler and returns the old one, so a test can put it back
 * afterwards. The real box turns the message kind into an icon and a caption, and turns the
 * pressed button into a ModalResult value.
 */
#include "platform/ui/MessageService.h"

#include <QApplication>
#include <QMessageBox>

#include "platform/ui/ModalResult.h"

namespace tessaro {
namespace {

// A function-local static, built on first use, so it exists whenever the first caller reaches it.
TMessageHandler& Handler()
{
    static TMessageHandler handler;
    return handler;
}

QMessageBox::Icon IconFor(const TMessage& m)
{
    // Each skinned kind overrides the given icon; only mtSystem keeps m.Icon.
    TMsgIcon icon = m.Icon;
    switch (m.Kind) {
    case TMsgKind::mtWarning: icon = TMsgIcon::miWarning; break;
    case TMsgKind::mtError: icon = TMsgIcon::miError; break;
    case TMsgKind::mtInformation: icon = TMsgIcon::miInformation; break;
    case TMsgKind::mtConfirmation: icon = TMsgIcon::miQuestion; break;
    case TMsgKind::mtSystem: break;
    }
    switch (icon) {
    case TMsgIcon::miWarning: return QMessageBox::Warning;
    case TMsgIcon::miError: return QMessageBox::Critical;
    case TMsgIcon::miInformation: return QMessageBox::Information;
    case TMsgIcon::miQuestion: return QMessageBox::Question;
    case TMsgIcon::miNone: break;
    }
    return QMessageBox::NoIcon;
}

int ShowRealBox(const TMessage& m)
{
    QMessageBox box(QApplication::activeWindow());
    box.setIcon(IconFor(m));
    box.setWindowTitle(QString::fromStdString(m.Kind == TMsgKind::mtSystem ? m.Caption
                                                                            : MessageKindName(m.Kind)));
    // The texts carry "\r" line breaks.
    QString text = QString::fromStdString(m.Text);
    // The pair is replaced first, so "\r\n" becomes one break rather than two.
    text.replace("\r\n", "\n").replace('\r', '\n');
    box.setText(text);
    switch (m.Buttons) {
    case TMsgButtons::mbOK: box.setStandardButtons(QMessageBox::Ok); break;
    case TMsgButtons::mbOKCancel: box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel); break;
    case TMsgButtons::mbYesNo: box.setStandardButtons(QMessageBox::Yes | QMessageBox::No); break;
    }
    switch (box.exec()) {
    case QMessageBox::Ok: return mrOk;
    case QMessageBox::Yes: return mrYes;
    case QMessageBox::No: return mrNo;
    // Cancel and a box closed without a button both land here. The return below maps them by
    // button set; for example, mbOKCancel gives mrCancel.
    default: break;
    }
    // Closing the box answers its "no" button.
    return m.Buttons == TMsgButtons::mbYesNo ? mrNo : m.Buttons == TMsgButtons::mbOK ? mrOk : mrCancel;
}

}  // namespace

const char* MessageKindName(TMsgKind kind)
{
    switch (kind) {
    case TMsgKind::mtWarning: return "Warning";
    case TMsgKind::mtError: return "Error";
    case TMsgKind::mtInformation: return "Information";
    case TMsgKind::mtConfirmation: return "Confirm";
    case TMsgKind::mtSystem: return "System";
    }
    return "";
}

int ShowMessageBox(const TMessage& message)
{
    // A copy, so the handler stays alive even if it installs another handler while it runs.
    TMessageHandler handler = Handler();
    return handler ? handler(message) : ShowRealBox(message);
}

int MessageDlg(const std::string& text, TMsgKind kind, TMsgButtons buttons)
{
    TMessage m;
    m.Kind = kind;
    m.Text = text;
    m.Buttons = buttons;
    return ShowMessageBox(m);
}

int SystemMessageBox(const std::string& text, const std::string& caption, TMsgIcon icon,
                     TMsgButtons buttons)
{
    TMessage m;
    m.Kind = TMsgKind::mtSystem;
    m.Text = text;
    m.Caption = caption;
    m.Icon = icon;
    m.Buttons = buttons;
    return ShowMessageBox(m);
}

TMessageHandler SetMessageHandler(TMessageHandler handler)
{
    // Passing an empty handler here brings back the real boxes.
    TMessageHandler previous = std::move(Handler());
    Handler() = std::move(handler);
    return previous;
}

}  // namespace tessaro
