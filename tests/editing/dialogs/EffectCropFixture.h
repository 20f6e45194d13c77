// The main window with its progress window and the effect and crop dialogs,
// built headless as the program builds them; helpers to drag a band, read
// pictures out of a converted file and compare them.
#pragma once

#include <QApplication>
#include <QMouseEvent>

#include <cmath>
#include <filesystem>
#include <functional>

#include "editing/crop/CropDialog.h"
#include "editing/effect/EffectDialog.h"
#include "media/probe/AVProbe.h"
#include "support/window/BatchWindowFixture.h"

namespace tessaro::test {

class EffectCropDialogTest : public BatchWindowTest {
protected:
    // Adds the clip as the only task and selects it, as a click in the list does.
    void AddAndSelect(const std::string& clip)
    {
        AddFiles({clip});
        form->Tree1->SelectOnly(Root(form->Tree1->RootCount() - 1));
    }
    void OpenEffect(std::function<void(TForm_effect&)> inside)
    {
        script->OnModal("Form_effect", [inside](TForm& f) {
            inside(static_cast<TForm_effect&>(f));
            // An action that stopped early (a failed assertion) must not leave the loop running.
            return f.ModalResult() == mrNone ? mrCancel : mrNone;
        });
        form->button_effectClick(form->button_effect);
    }
    void OpenCrop(std::function<void(TForm_crop&)> inside)
    {
        script->OnModal("Form_crop", [inside](TForm& f) {
            inside(static_cast<TForm_crop&>(f));
            return f.ModalResult() == mrNone ? mrCancel : mrNone;
        });
        form->Button_CropClick(form->Button_Crop);
    }
    std::vector<std::string> Lines(TTaskNode* marker) const
    {
        std::vector<std::string> lines;
        for (int i = 0; i < marker->childCount(); ++i)
            lines.push_back(marker->Child(i)->Data.Caption);
        return lines;
    }
    static TTaskNode* ChildNamed(TTaskNode* task, const std::string& caption)
    {
        for (int i = 0; i < task->childCount(); ++i)
            if (task->Child(i)->Data.Caption == caption)
                return task->Child(i);
        return nullptr;
    }

    // A drag with the left button held, in control pixels.
    static void Drag(QWidget* w, QPointF from, QPointF to)
    {
        const auto send = [w](QEvent::Type type, QPointF at, Qt::MouseButton b, Qt::MouseButtons held) {
            QMouseEvent e(type, at, w->mapToGlobal(at), b, held, Qt::NoModifier);
            QApplication::sendEvent(w, &e);
        };
        send(QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
        send(QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton);
        send(QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
    }

    // A drag with the left button held, the pointer going the way in Steps
    // moves as a hand does.
    static void DragInSteps(QWidget* w, QPointF from, QPointF to, int steps)
    {
        const auto send = [w](QEvent::Type type, QPointF at, Qt::MouseButton b, Qt::MouseButtons held) {
            QMouseEvent e(type, at, w->mapToGlobal(at), b, held, Qt::NoModifier);
            QApplication::sendEvent(w, &e);
        };
        send(QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
        for (int i = 1; i <= steps; ++i)
            send(QEvent::MouseMove, from + (to - from) * i / steps, Qt::NoButton, Qt::LeftButton);
        send(QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
    }
    static QPointF Middle(const TFloatRect& r) { return {(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2}; }

    // The first Count pictures of a file, as the probe decodes them.
    static std::vector<TBitmap> Pictures(const std::string& path, int count)
    {
        TAVProbe probe;
        std::vector<TBitmap> pictures;
        if (!probe.LoadFile(path)) {
            ADD_FAILURE() << path << ": " << probe.LastErrMsg();
            return pictures;
        }
        for (int i = 0; i < count && probe.DecodeNextFrame(-1); ++i) {
            pictures.emplace_back();
            probe.AssignPictureTo(pictures.back());
        }
        return pictures;
    }
    // PSNR in dB over a rectangle of two pictures (the same rectangle's size in both).
    static double Psnr(const TBitmap& a, TRect ra, const TBitmap& b, TRect rb)
    {
        double sum = 0;
        long n = 0;
        for (int y = 0; y < ra.Height(); ++y) {
            const uint8_t* pa = a.ScanLine(ra.Top + y) + ra.Left * 3;
            const uint8_t* pb = b.ScanLine(rb.Top + y) + rb.Left * 3;
            for (int x = 0; x < ra.Width() * 3; ++x, ++n)
                sum += (double(pa[x]) - pb[x]) * (double(pa[x]) - pb[x]);
        }
        const double mse = n ? sum / n : 0;
        return mse == 0 ? 99 : 10 * std::log10(255.0 * 255.0 / mse);
    }
    // The one file the batch wrote.
    std::string OutputFile() const
    {
        for (const auto& e : std::filesystem::directory_iterator(OutputFolder()))
            return e.path().string();
        ADD_FAILURE() << "no output";
        return {};
    }
    // Converts the first task with the picture at the size given and a generous bit rate;
    // at the source's own rate each output picture is the source picture of its number.
    void Convert(int width, int height, int frameRate = 25)
    {
        TTree& task = Task(0);
        task.Width = width;
        task.Height = height;
        task.FrameRate = frameRate;
        task.VideoBitrate = 6000000;
        for (int i = 0; i < form->Tree1->RootCount(); ++i)
            Root(i)->SetCheckedQuietly(i == 0);
        // The progress window closes at the end (and the folder open is only recorded).
        Form_Preferences->ComboBox1->setCurrentIndex(3);
        StartBatch([](TForm_Convert&) { return mrNone; });
        ASSERT_EQ(Task(0).State, "Done");
        form->Timer_close->stop();
    }
};

}  // namespace tessaro::test
