/*
 * Installs its own message, prompt, modal and shell handlers on construction, keeping the ones
 * each setter hands back so that the destructor can put them back. ExpectMessage and ExpectPrompt
 * queue expectations that are consumed in order as the program asks; modal forms are matched by
 * object name in a map that is never consumed. Every interaction is recorded before it is
 * answered, and each that was not scripted or did not match goes to ReportUnexpected and gets a
 * declining answer.
 */
#include "platform/ui/UiScript.h"

#include "platform/ui/Unexpected.h"

namespace tessaro {
namespace {

// The answer of a user who declines: an OK-only box can only be answered mrOk, the others Cancel
// or No; mrCancel covers any other value.
int NegativeAnswer(TMsgButtons buttons)
{
    switch (buttons) {
    case TMsgButtons::mbOK: return mrOk;
    case TMsgButtons::mbOKCancel: return mrCancel;
    case TMsgButtons::mbYesNo: return mrNo;
    }
    return mrCancel;
}

std::string Describe(const TMessage& m)
{
    return std::string(MessageKindName(m.Kind)) + " message \"" + m.Text + "\"";
}

}  // namespace

TUiScript::TUiScript()
{
    previousMessage_ = SetMessageHandler([this](const TMessage& m) { return AnswerMessage(m); });
    previousPrompt_ = SetPromptHandler(
        [this](const TFilePrompt& p, std::vector<std::string>& chosen) { return AnswerPrompt(p, chosen); });
    previousModal_ = SetModalHandler([this](TForm& form) { return ActionFor(form); });
    previousShell_ = SetShellHandler([this](const TShellRequest& r) {
        shell_.push_back(r);
        return true;
    });
}

TUiScript::~TUiScript()
{
    SetMessageHandler(std::move(previousMessage_));
    SetPromptHandler(std::move(previousPrompt_));
    SetModalHandler(std::move(previousModal_));
    SetShellHandler(std::move(previousShell_));
    // Runs after the handlers are restored; unmet messages are reported one by one by text,
    // prompts only by count.
    for (const auto& e : expectedMessages_)
        ReportUnexpected("expected message never shown: \"" + e.text + "\"");
    if (!expectedPrompts_.empty())
        ReportUnexpected(std::to_string(expectedPrompts_.size()) + " expected prompt(s) never shown");
}

void TUiScript::ExpectMessage(std::string text, int answer, std::optional<TMsgKind> kind)
{
    expectedMessages_.push_back({std::move(text), answer, kind});
}

void TUiScript::ExpectPrompt(TPromptKind kind, std::vector<std::string> answer)
{
    expectedPrompts_.push_back({kind, std::move(answer)});
}

void TUiScript::OnModal(const std::string& formName, TModalAction action)
{
    modalActions_[formName] = std::move(action);
}

int TUiScript::AnswerMessage(const TMessage& message)
{
    messages_.push_back(message);
    if (expectedMessages_.empty()) {
        ReportUnexpected("unexpected " + Describe(message));
        return NegativeAnswer(message.Buttons);
    }
    // Consumed even on a mismatch, so the next message is checked against the next expectation.
    ExpectedMessage expected = expectedMessages_.front();
    expectedMessages_.pop_front();
    if (expected.text != message.Text || (expected.kind && *expected.kind != message.Kind)) {
        ReportUnexpected("expected message \"" + expected.text + "\", shown " + Describe(message));
        return NegativeAnswer(message.Buttons);
    }
    return expected.answer;
}

bool TUiScript::AnswerPrompt(const TFilePrompt& prompt, std::vector<std::string>& chosen)
{
    prompts_.push_back(prompt);
    chosen.clear();
    // Unlike a message, a prompt of the wrong kind leaves its expectation queued.
    if (expectedPrompts_.empty() || expectedPrompts_.front().kind != prompt.Kind) {
        ReportUnexpected("unexpected file prompt \"" + prompt.Caption + "\"");
        return false;
    }
    chosen = expectedPrompts_.front().answer;
    expectedPrompts_.pop_front();
    // An empty scripted answer returns false, the prompt's cancel.
    return !chosen.empty();
}

std::optional<TModalAction> TUiScript::ActionFor(TForm& form)
{
    std::string name = form.objectName().toStdString();
    modalForms_.push_back(name);
    auto it = modalActions_.find(name);
    // A found action stays in the map, so each showing of the form runs it again.
    if (it != modalActions_.end())
        return it->second;
    ReportUnexpected("unexpected modal form \"" + name + "\"");
    // An unscripted form gets an action that returns mrCancel.
    return TModalAction([](TForm&) { return mrCancel; });
}

}  // namespace tessaro
