// File and folder prompts, answerable by tests without a window.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace tessaro {

enum class TPromptKind { pkOpenFile, pkOpenFiles, pkSaveFile, pkFolder };

struct TFilePrompt {
    TPromptKind Kind = TPromptKind::pkOpenFile;
    std::string Caption;
    std::string InitialDir;
    // "Name|*.a;*.b|Other|*.*" as the file dialogs of the forms give it.
    std::string Filter;
    std::string FileName;
    // The filter entry selected at first, from 0; -1 leaves the dialog's choice.
    int FilterIndex = -1;
};

// Answers whether the user confirmed; Chosen then holds the paths (one for
// every kind but pkOpenFiles).
using TPromptHandler = std::function<bool(const TFilePrompt&, std::vector<std::string>& chosen)>;

bool ShowFilePrompt(const TFilePrompt& prompt, std::vector<std::string>& chosen);
TPromptHandler SetPromptHandler(TPromptHandler handler);

// "Video|*.avi;*.mp4|All|*.*" -> "Video (*.avi *.mp4);;All (*.*)".
std::string QtFileFilter(const std::string& filter);

}  // namespace tessaro
