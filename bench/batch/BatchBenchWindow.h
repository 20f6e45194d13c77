// The main window as the batch benchmarks drive it: with its progress window
// and preferences, no completion sound, and "Exit" as the after-done action,
// which closes the progress window at the batch's end. The script answers
// the progress window's modal loop at once; it outlives the windows.
#pragma once

#include <memory>

#include "app/Form1.h"
#include "forms/Form_Convert.h"
#include "forms/Form_Preferences.h"
#include "platform/ui/ModalResult.h"
#include "platform/ui/UiScript.h"

namespace tessaro::bench {

class TBatchBenchWindow {
public:
    TBatchBenchWindow() : Form(std::make_unique<TForm1>())
    {
        Form_Convert = new TForm_Convert;
        Form_Preferences = new TForm_Preferences;
        Form_Preferences->Sound_complete->setChecked(false);
        Form_Preferences->ComboBox1->setCurrentIndex(1);  // Exit closes the progress window
        Script.OnModal("Form_Convert", [](TForm&) { return mrNone; });
    }
    ~TBatchBenchWindow()
    {
        delete Form_Preferences;
        Form_Preferences = nullptr;
        delete Form_Convert;
        Form_Convert = nullptr;
        Form.reset();
    }
    TBatchBenchWindow(const TBatchBenchWindow&) = delete;
    TBatchBenchWindow& operator=(const TBatchBenchWindow&) = delete;

    TUiScript Script;
    std::unique_ptr<TForm1> Form;
};

}  // namespace tessaro::bench
