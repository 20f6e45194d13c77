// The converter's forms in the order start-up creates them, and their owner.
// The first form is the main form: closing it ends the program. Each form's
// creation handler runs while it is created, so the main window's runs
// before any other form exists.
#pragma once

#include <QWidget>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace tessaro {

struct TStartupForm {
    std::string Name;
    // Creates the form and sets its global variable.
    std::function<QWidget*()> Create;
    // Clears the global variable as the form goes.
    std::function<void()> Forget;
};

// The one list of the program's forms, in creation order.
const std::vector<TStartupForm>& StartupForms();

// Owns the forms of one start-up. Every form lives until the owner goes, the
// last created first, except one freed early (the splash).
class TStartupFormSet {
public:
    TStartupFormSet() = default;
    ~TStartupFormSet();
    TStartupFormSet(const TStartupFormSet&) = delete;
    TStartupFormSet& operator=(const TStartupFormSet&) = delete;

    // Creates every form of the list; answers the main form.
    QWidget* CreateAll(const std::vector<TStartupForm>& forms = StartupForms());
    QWidget* MainForm() const;
    void Free(QWidget* form);
    std::vector<std::string> Names() const;

private:
    struct TEntry {
        TStartupForm Form;
        std::unique_ptr<QWidget> Widget;
    };
    std::vector<TEntry> entries_;
};

}  // namespace tessaro
