// Every message box of the program goes through here, so that tests can
// answer it without a window.
#pragma once

#include <functional>
#include <string>

namespace tessaro {

// The skinned message kinds, and the plain system box (caption and icon given).
enum class TMsgKind { mtWarning, mtError, mtInformation, mtConfirmation, mtSystem };
enum class TMsgButtons { mbOK, mbOKCancel, mbYesNo };
enum class TMsgIcon { miNone, miWarning, miError, miInformation, miQuestion };

struct TMessage {
    TMsgKind Kind = TMsgKind::mtInformation;
    std::string Text;
    TMsgButtons Buttons = TMsgButtons::mbOK;
    std::string Caption;  // the system box's caption; the skinned kinds name their own
    TMsgIcon Icon = TMsgIcon::miNone;
};

// Answers the modal result of the button pressed (mrOk, mrCancel, mrYes, mrNo).
using TMessageHandler = std::function<int(const TMessage&)>;

// The skinned message box: "Warning", "Error", "Information" or "Confirm" as caption.
int MessageDlg(const std::string& text, TMsgKind kind, TMsgButtons buttons);
// The plain system box with its own caption and icon.
int SystemMessageBox(const std::string& text, const std::string& caption, TMsgIcon icon,
                     TMsgButtons buttons);
int ShowMessageBox(const TMessage& message);

// Replaces the real boxes (tests); answers the handler that was installed before.
TMessageHandler SetMessageHandler(TMessageHandler handler);

const char* MessageKindName(TMsgKind kind);

}  // namespace tessaro
