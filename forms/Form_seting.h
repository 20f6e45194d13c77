// The profile settings dialog: the settings panel's eleven combos again, with
// "Default", "Save as", "OK" and "Cancel". Its combos run the main window's
// change handler (bound at creation); the rest reach the main window through
// the hooks below. The handlers live in app/panel/ProfileSettingsDialog.cpp.
#pragma once

#include <QLabel>

#include <array>
#include <functional>

#include "platform/ui/Form.h"
#include "platform/ui/SkinControls.h"

namespace tessaro {

struct TTree;

class TForm_seting : public TForm {
public:
    explicit TForm_seting(QWidget* parent = nullptr);

    TSkinComboBox* Video_size1;
    TSkinComboBox* video_quality1;
    TSkinComboBox* Video_Encoder;
    TSkinComboBox* Video_FrameRate;
    TSkinComboBox* AspectRatio;
    TSkinComboBox* Norm;
    TSkinComboBox* Channels;
    TSkinComboBox* Audio_Encoder;
    TSkinComboBox* Audio_Volume;
    TSkinComboBox* audio_quality1;
    TSkinComboBox* Audio_SampleRate;
    std::array<QLabel*, 11> Labels{};
    TSkinButton* bsSkinButton1;  // "Default"
    TSkinButton* bsSkinButton3;  // "Save as"
    TSkinButton* Button_OK;      // mrOk
    TSkinButton* bsSkinButton2;  // "Cancel", mrCancel; Esc clicks it

    // The main window's side.
    // The change handler of the eleven combos.
    std::function<void(QObject* sender)> OnComboChange;
    // The record of the first selected node's root task; null with none.
    std::function<TTree*()> SelectedTask;
    // Refills the main window's panel combos (and through them the twins)
    // from Task and its profile, then repaints the list. A size the profile's
    // list lacks leaves the size combos without a selection.
    std::function<void(TTree& task)> RefillMainPanel;
    // Copies the main window's panel combos (items and positions) into this dialog's.
    std::function<void()> CopyFromMainPanel;
    // "Save as": saves the task as a user profile.
    std::function<void(const TTree* task)> SaveTaskAs;

    void FormCreate(QObject* sender);
    void FormActivate(QObject* sender);
    void bsSkinButton1Click(QObject* sender);
    void bsSkinButton2Click(QObject* sender);
    void bsSkinButton3Click(QObject* sender);

    // The values taken at activation: the fourteen profile settings, and the
    // aspect ratio and volume, which the dialog edits too.
    struct TSnapshot {
        int32_t Width = 0, Height = 0;
        int64_t VideoBitrate = 0;
        double FrameRate = 0;
        int64_t SampleRate = 0, AudioBitrate = 0;
        int32_t Channels = 0, Interpolation = 0, ResizeStyle = 0, Zoom = 0;
        std::string AudioEncoder, VideoEncoder;
        int32_t Norm = 0, Formate = 0;
        std::string AspectRatio;
        int32_t Volume = -1;
        bool operator==(const TSnapshot&) const = default;
    };
    const TSnapshot& Snapshot() const { return snapshot_; }

private:
    void CreateComponents();
    // The eleven combos in the order of the main window's panel table.
    std::array<TSkinComboBox*, 11> Combos() const;
    TSnapshot snapshot_;
};

}  // namespace tessaro
