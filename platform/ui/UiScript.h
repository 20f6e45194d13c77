// Scripted answers for every window interaction, so that tests run without
// windows: message boxes and prompts are answered from queues, modal forms
// run the action given for their name, shell requests are recorded and never
// carried out. Anything not scripted is reported through ReportUnexpected.
// Scripts nest: each one replaces the handlers while it lives.
#pragma once

#include <deque>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/Form.h"
#include "platform/ui/MessageService.h"
#include "platform/ui/ModalResult.h"
#include "platform/ui/PromptService.h"
#include "platform/ui/ShellService.h"

namespace tessaro {

class TUiScript {
public:
    TUiScript();
    // Restores the handlers before it; reports expectations that were never met.
    ~TUiScript();
    TUiScript(const TUiScript&) = delete;
    TUiScript& operator=(const TUiScript&) = delete;

    // The next message must have this text (and kind, when given); it is answered with Answer.
    void ExpectMessage(std::string text, int answer = mrOk, std::optional<TMsgKind> kind = {});
    // The next prompt must be of this kind; an empty answer cancels it.
    void ExpectPrompt(TPromptKind kind, std::vector<std::string> answer);
    // Every modal showing of the form of this object name runs Action.
    void OnModal(const std::string& formName, TModalAction action);

    const std::vector<TMessage>& Messages() const { return messages_; }
    const std::vector<TFilePrompt>& Prompts() const { return prompts_; }
    const std::vector<TShellRequest>& ShellRequests() const { return shell_; }
    const std::vector<std::string>& ModalForms() const { return modalForms_; }
    size_t PendingMessages() const { return expectedMessages_.size(); }

private:
    struct ExpectedMessage {
        std::string text;
        int answer;
        std::optional<TMsgKind> kind;
    };
    struct ExpectedPrompt {
        TPromptKind kind;
        std::vector<std::string> answer;
    };

    int AnswerMessage(const TMessage& message);
    bool AnswerPrompt(const TFilePrompt& prompt, std::vector<std::string>& chosen);
    std::optional<TModalAction> ActionFor(TForm& form);

    std::deque<ExpectedMessage> expectedMessages_;
    std::deque<ExpectedPrompt> expectedPrompts_;
    std::map<std::string, TModalAction> modalActions_;
    std::vector<TMessage> messages_;
    std::vector<TFilePrompt> prompts_;
    std::vector<TShellRequest> shell_;
    std::vector<std::string> modalForms_;

    TMessageHandler previousMessage_;
    TPromptHandler previousPrompt_;
    TModalHandler previousModal_;
    TShellHandler previousShell_;
};

}  // namespace tessaro
