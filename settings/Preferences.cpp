// The handlers of the preferences dialog.
#include "forms/Form_Preferences.h"
#include "platform/core/IniFile.h"
#include "platform/core/ProgramFolder.h"
#include "platform/ui/Application.h"
#include "platform/ui/PromptService.h"
#include "platform/ui/ShellService.h"
#include "rules/preferences/SavedPreferences.h"

namespace tessaro {

namespace {

const char kSection[] = "Setup";

// Opened afresh on each call, so every handler writes straight to Setup.ini in the program folder;
// there is no separate save step.
TIniFile SetupIni()
{
    return TIniFile(ProgramFolder() + "Setup.ini");
}

std::string DefaultSnapshotFolder()
{
    return ProgramFolder() + "Snapshot";
}

std::string DefaultSoundFile()
{
    return ProgramFolder() + "Complete.wav";
}

// Setting a combo's index or a check box's state from code runs its handler
// even when nothing changes, so that the key is written in either case.
void SetIndex(TSkinComboBox* combo, int index)
{
    // With the same index setCurrentIndex would not signal, so the handler is called directly;
    // without a handler the setter runs anyway.
    if (combo->currentIndex() == index && combo->OnChange)
        combo->OnChange(combo);
    else
        combo->setCurrentIndex(index);
}

void SetChecked(TSkinCheckBox* box, bool checked)
{
    if (box->isChecked() == checked && box->OnClick)
        box->OnClick(box);
    else
        box->setChecked(checked);
}

void SetText(TSkinEdit* edit, const std::string& text)
{
    edit->setText(QString::fromStdString(text));
}

std::string TextOf(const TSkinEdit* edit)
{
    return edit->text().toStdString();
}

}  // namespace

void TForm_Preferences::FormCreate(QObject*)
{
    // Filling the controls writes nothing back (loading_ is set from the
    // start, so building the lists did not either); the enabled states follow.
    const TIniFile ini = SetupIni();
    // Each key falls back to a default when absent: the default snapshot folder and sound file,
    // count 0, format 0, priority 3, sound, clip mode and update on, auto-update 1.
    SetText(Edit2, ini.ReadString(kSection, "Snapshot", DefaultSnapshotFolder()));
    SetText(Edit3, ini.ReadString(kSection, "SoundFile", DefaultSoundFile()));
    Edit4->setValue(ini.ReadInteger(kSection, "Snapshot_count", 0));
    ComboBox2->setCurrentIndex(ini.ReadInteger(kSection, "Snapshot_format", 0));
    grpPriority->SetItemIndex(ini.ReadInteger(kSection, "ThreadMode", 3));
    // SetChecked runs the click handler even when the state is unchanged, so Edit3 and ZofButton2
    // get their enabled state; loading_ keeps it from writing.
    SetChecked(Sound_complete, ini.ReadBool(kSection, "Sound", true));
    const bool accuracy = ini.ReadBool(kSection, "ClipMode", true);
    // The clip pair is set directly from a single key, one box checked and the other not.
    Clip_1->setChecked(accuracy);
    Clip_2->setChecked(!accuracy);
    SetChecked(update_check, ini.ReadBool(kSection, "Update", true));
    ComboBox3->setCurrentIndex(ini.ReadInteger(kSection, "Autoupdate", 1));
    // AfterDone always starts at 0; it is not read from the file.
    ComboBox1->setCurrentIndex(0);
    // Cleared last: from here every change writes its key.
    loading_ = false;
}

void TForm_Preferences::FormActivate(QObject*)
{
    // Cancel gives back what the dialog showed when it opened, also after a
    // prompt or message closed over it and activated it again.
    if (FirstActivationOfShowing())
        SavedPreferences = Choices();
}

tsave TForm_Preferences::Choices() const
{
    tsave choices;
    // AfterDone is kept only here and in SavedPreferences; these handlers never write it to
    // Setup.ini.
    choices.AfterDone = ComboBox1->currentIndex();
    choices.ThreadMode = grpPriority->ItemIndex();
    choices.Snapshot = TextOf(Edit2);
    choices.SnapshotFormat = ComboBox2->currentIndex();
    choices.SoundFile = TextOf(Edit3);
    choices.Sound = Sound_complete->isChecked();
    choices.ClipMode = Clip_1->isChecked();
    choices.Update = update_check->isChecked();
    choices.Autoupdate = ComboBox3->currentIndex();
    return choices;
}

// The snapshot count is not part of Choices, so Cancel does not restore it.
int TForm_Preferences::SnapshotNumber() const { return Edit4->value(); }

void TForm_Preferences::SetSnapshotNumber(int number) { Edit4->setValue(number); }

void TForm_Preferences::ChooseAfterDone(int index) { ComboBox1->setCurrentIndex(index); }

// Runs the button's click handler as a click would.
void TForm_Preferences::CheckForUpdatesNow() { CallHandler(Button_now->OnClick, Button_now); }

void TForm_Preferences::ComboBox1Change(QObject*)
{
    const int index = ComboBox1->currentIndex();
    // Only indices 0 to 5 are passed on, and only when a callback is set; nothing is written.
    if (index >= 0 && index <= 5 && CheckAfterDoneItem)
        CheckAfterDoneItem(index);
}

void TForm_Preferences::ComboBox2Change(QObject*)
{
    if (!loading_)
        SetupIni().WriteInteger(kSection, "Snapshot_format", ComboBox2->currentIndex());
}

void TForm_Preferences::ComboBox3Change(QObject*)
{
    if (!loading_)
        SetupIni().WriteInteger(kSection, "Autoupdate", ComboBox3->currentIndex());
}

void TForm_Preferences::grpPriorityClick(QObject*)
{
    if (!loading_)
        SetupIni().WriteInteger(kSection, "ThreadMode", grpPriority->ItemIndex());
}

void TForm_Preferences::Sound_completeClick(QObject*)
{
    const bool on = Sound_complete->isChecked();
    // The enabled states follow the box even while loading.
    Edit3->setEnabled(on);
    ZofButton2->setEnabled(on);
    if (!loading_)
        SetupIni().WriteBool(kSection, "Sound", on);
}

void TForm_Preferences::Clip_1Click(QObject*)
{
    if (!loading_)
        SetupIni().WriteBool(kSection, "ClipMode", Clip_1->isChecked());
}

void TForm_Preferences::update_checkClick(QObject*)
{
    const bool on = update_check->isChecked();
    ComboBox3->setEnabled(on);
    if (!loading_)
        SetupIni().WriteBool(kSection, "Update", on);
}

void TForm_Preferences::Edit2Change(QObject*)
{
    if (!loading_)
        SetupIni().WriteString(kSection, "Snapshot", TextOf(Edit2));
}

void TForm_Preferences::Edit3Change(QObject*)
{
    if (!loading_)
        SetupIni().WriteString(kSection, "SoundFile", TextOf(Edit3));
}

void TForm_Preferences::Edit4Change(QObject*)
{
    if (!loading_)
        SetupIni().WriteInteger(kSection, "Snapshot_count", Edit4->value());
}

void TForm_Preferences::ZofButton1Click(QObject*)
{
    TFilePrompt prompt;
    prompt.Kind = TPromptKind::pkFolder;
    // The prompt starts at the default folder, not the one Edit2 shows; a cancelled prompt or an
    // empty choice changes nothing.
    prompt.InitialDir = DefaultSnapshotFolder();
    std::vector<std::string> chosen;
    if (ShowFilePrompt(prompt, chosen) && !chosen.empty())
        SetText(Edit2, chosen.front());
}

void TForm_Preferences::ZofButton2Click(QObject*)
{
    TFilePrompt prompt;
    prompt.Kind = TPromptKind::pkOpenFile;
    prompt.Filter = "Wave File *.wav|*.wav";
    std::vector<std::string> chosen;
    if (ShowFilePrompt(prompt, chosen) && !chosen.empty())
        SetText(Edit3, chosen.front());
}

void TForm_Preferences::bsSkinButton4Click(QObject*)
{
    // Opens whatever path Edit2 shows, even one typed by hand.
    ShellOpen(TextOf(Edit2));
}

void TForm_Preferences::bsSkinButton1Click(QObject*)
{
    Edit4->setValue(0);
}

void TForm_Preferences::DefaultButtonClick(QObject*)
{
    // SetIndex and SetChecked make sure the handlers run and write the defaults; the priority, the
    // texts and Clip_1 are set through their controls directly.
    SetIndex(ComboBox1, 0);
    grpPriority->SetItemIndex(3);
    SetText(Edit2, DefaultSnapshotFolder());
    SetIndex(ComboBox2, 0);
    SetText(Edit3, DefaultSoundFile());
    SetChecked(Sound_complete, true);
    Clip_1->setChecked(true);
    SetChecked(update_check, true);
    SetIndex(ComboBox3, 1);
}

void TForm_Preferences::button_cancelClick(QObject*)
{
    // A copy of what FormActivate saved; the snapshot count is left as it is.
    const tsave saved = SavedPreferences;
    SetIndex(ComboBox1, saved.AfterDone);
    grpPriority->SetItemIndex(saved.ThreadMode);
    SetText(Edit2, saved.Snapshot);
    SetIndex(ComboBox2, saved.SnapshotFormat);
    SetText(Edit3, saved.SoundFile);
    SetChecked(Sound_complete, saved.Sound);
    if (saved.ClipMode)
        Clip_1->setChecked(true);
    else
        Clip_2->setChecked(true);
    SetChecked(update_check, saved.Update);
    SetIndex(ComboBox3, saved.Autoupdate);
}

}  // namespace tessaro
