/*
 * Builds the profile settings dialog: eleven labelled combos made from one table and stacked 30
 * pixels apart, then "Default", "Save as", OK and Cancel. The constructor runs FormCreate only
 * after CreateComponents, so FormCreate finds every combo already made.
 */
#include "forms/Form_seting.h"

#include "platform/ui/ModalResult.h"

namespace tessaro {

TForm_seting::TForm_seting(QWidget* parent) : TForm(parent)
{
    CreateComponents();
    FormCreate(this);
}

void TForm_seting::CreateComponents()
{
    setObjectName("Form_seting");
    setWindowTitle("Profile settings");
    // No caption buttons: the dialog ends through its own buttons.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setFixedSize(420, 390);
    OnActivate = [this](QObject* s) { FormActivate(s); };

    // Each row stores the address of the member to fill, so the loop sets the named combos and
    // Labels in the same order.
    struct Row {
        TSkinComboBox** combo;
        const char* name;
        const char* caption;
    };
    const Row rows[] = {{&Video_size1, "Video_size1", "Resolution:"},
                        {&video_quality1, "video_quality1", "Bit Rate:"},
                        {&Video_Encoder, "Video_Encoder", "Encoder:"},
                        {&Video_FrameRate, "Video_FrameRate", "Frame Rate:"},
                        {&AspectRatio, "AspectRatio", "Aspect Ratio:"},
                        {&Norm, "Norm", "Norm:"},
                        {&Channels, "Channels", "Channels:"},
                        {&Audio_Encoder, "Audio_Encoder", "Encoder:"},
                        {&Audio_Volume, "Audio_Volume", "Volume:"},
                        {&audio_quality1, "audio_quality1", "Bit Rate:"},
                        {&Audio_SampleRate, "Audio_SampleRate", "Sample Rate:"}};
    // y runs 14, 44, 74, 104, 134 for the first five rows. It does not grow after AspectRatio (i =
    // 4), so Norm shares 134. After Norm it grows by 34 to 168, and the audio rows take 168 to
    // 288, ending above the buttons at 346.
    int y = 14;
    for (size_t i = 0; i < std::size(rows); ++i) {
        auto* label = new QLabel(rows[i].caption, this);
        label->setObjectName(QString("Label%1").arg(i + 1));
        label->setGeometry(16, y, 110, 22);
        Labels[i] = label;
        auto* combo = new TSkinComboBox(rows[i].name, this);
        combo->setGeometry(130, y, 270, 22);
        *rows[i].combo = combo;
        // Norm stays hidden and takes no row; a gap before the audio group.
        if (i != 4)
            y += 30;
        if (i == 5)
            y += 4;
    }
    // Only these two combos get fixed items here; the other nine are left empty in this file.
    AspectRatio->addItems({"Auto", "4:3", "16:9", "37:20", "47:20"});
    AspectRatio->setCurrentIndex(0);
    Audio_Volume->addItems({"Keep original volume", "255", "225", "200", "180", "150", "100", "50", "0"});
    Audio_Volume->setCurrentIndex(0);
    // Norm is hidden on the main window too.
    Norm->hide();
    // Labels[5] is Norm's label, so it is hidden along with Norm.
    Labels[5]->hide();

    bsSkinButton1 = new TSkinButton("bsSkinButton1", "Default", this);
    bsSkinButton1->setGeometry(16, 346, 86, 27);
    // "Default" and "Save as" carry no modal result, so clicking them leaves the dialog open.
    bsSkinButton1->OnClick = [this](QObject* s) { bsSkinButton1Click(s); };
    bsSkinButton3 = new TSkinButton("bsSkinButton3", "Save as", this);
    bsSkinButton3->setGeometry(108, 346, 86, 27);
    bsSkinButton3->OnClick = [this](QObject* s) { bsSkinButton3Click(s); };
    Button_OK = new TSkinButton("Button_OK", "OK", this);
    Button_OK->setGeometry(222, 346, 86, 27);
    Button_OK->ModalResult = mrOk;
    Button_OK->setDefault(true);
    bsSkinButton2 = new TSkinButton("bsSkinButton2", "Cancel", this);
    bsSkinButton2->setGeometry(314, 346, 86, 27);
    bsSkinButton2->ModalResult = mrCancel;
    // Cancel ends the dialog with mrCancel, acts as the Esc button, and also runs
    // bsSkinButton2Click.
    bsSkinButton2->Cancel = true;
    bsSkinButton2->OnClick = [this](QObject* s) { bsSkinButton2Click(s); };
}

}  // namespace tessaro
