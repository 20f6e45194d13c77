/*
 * Keeps the fixed list of forms in creation order, and a set that owns the forms of one start-up.
 * Each entry's Create and Forget write its global pointer and clear it. The set keeps entries in
 * creation order, each holding its form in a unique_ptr. It frees the forms last-first at its end,
 * or one at a time through Free, and each form's global is cleared right after the form goes.
 */
#include "app/startup/StartupForms.h"

#include "app/Form1.h"
#include "editing/crop/CropDialog.h"
#include "editing/effect/EffectDialog.h"
#include "forms/Form_About.h"
#include "forms/Form_Convert.h"
#include "editing/merge/MergeDialog.h"
#include "forms/Form_Preferences.h"
#include "forms/Form_Update.h"
#include "editing/clip/ClipDialog.h"
#include "forms/Form_info.h"
#include "forms/LOGO_FLASH.h"

namespace tessaro {
namespace {

// This Form1 is declared in the unnamed namespace, so the pointer that the main window's entry
// sets can be seen only in this file.
TForm1* Form1 = nullptr;

template <typename T>
TStartupForm Entry(const char* name, T*& global)
{
    // Both lambdas hold the global by reference, so Create stores the new form in it and Forget
    // sets it back to null.
    return {name, [&global]() -> QWidget* { return global = new T; }, [&global] { global = nullptr; }};
}

}  // namespace

const std::vector<TStartupForm>& StartupForms()
{
    // The main window makes its own profile settings and save-profile
    // dialogs.
    static const std::vector<TStartupForm> forms = {
        Entry("Form1", Form1),
        Entry("Form_Convert", Form_Convert),
        Entry("Form_effect", Form_effect),
        Entry("Form_Merge", Form_Merge),
        Entry("Form_clip", Form_clip),
        Entry("Form_Preferences", Form_Preferences),
        Entry("Form_info", Form_info),
        Entry("LOGO_FLASH", LOGO_FLASH),
        Entry("Form_About", Form_About),
        Entry("Form_crop", Form_crop),
        Entry("Form_Update", Form_Update),
    };
    return forms;
}

TStartupFormSet::~TStartupFormSet()
{
    while (!entries_.empty()) {
        // The widget is deleted before Forget runs, so a form's global still points at it while it
        // is destroyed.
        entries_.back().Widget.reset();
        entries_.back().Form.Forget();
        entries_.pop_back();
    }
}

QWidget* TStartupFormSet::CreateAll(const std::vector<TStartupForm>& forms)
{
    for (const TStartupForm& form : forms) {
        QWidget* widget = form.Create();
        entries_.push_back({form, std::unique_ptr<QWidget>(widget)});
    }
    return MainForm();
}

QWidget* TStartupFormSet::MainForm() const
{
    // This answers the earliest entry still held: the main form after CreateAll, or null before
    // CreateAll or once every form is freed.
    return entries_.empty() ? nullptr : entries_.front().Widget.get();
}

void TStartupFormSet::Free(QWidget* form)
{
    for (auto it = entries_.begin(); it != entries_.end(); ++it) {
        // A pointer that matches no entry, null included, leaves the set unchanged.
        if (it->Widget.get() == form) {
            it->Widget.reset();
            it->Form.Forget();
            entries_.erase(it);
            return;
        }
    }
}

std::vector<std::string> TStartupFormSet::Names() const
{
    std::vector<std::string> names;
    // Names come in creation order and leave out any form already freed.
    for (const TEntry& e : entries_)
        names.push_back(e.Form.Name);
    return names;
}

}  // namespace tessaro
