// The job's preview window on Qt: a small stay-on-top tool window that shows
// the latest converted frame and its time. Created, drawn and destroyed on the
// main thread only (the job reaches it through RunInMainThread).
#pragma once

#include <QImage>
#include <QPoint>
#include <QWidget>

#include <memory>
#include <string>

#include "platform/core/PreviewWindow.h"

namespace tessaro {

// The widget itself: draws its own copy of the frame at the top-left and is
// moved by dragging the picture.
class TPreviewForm : public QWidget {
public:
    TPreviewForm();

    void SetFrame(const TBitmap& frame);
    const QImage& Frame() const { return frame_; }
    bool UserClosed() const { return userClosed_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QImage frame_;
    bool userClosed_ = false;
    // Manual move where the window system offers no system move.
    bool dragging_ = false;
    QPoint dragStartGlobal_;
    QPoint dragStartPos_;
};

class TPreviewWindowQt : public IPreviewWindow {
public:
    TPreviewWindowQt();
    ~TPreviewWindowQt() override;

    void ShowFrame(const TBitmap& frame, const std::string& caption) override;
    bool UserClosed() const override;

    // None until the first frame.
    TPreviewForm* Form() const { return form_.get(); }

private:
    std::unique_ptr<TPreviewForm> form_;
};

// The factory the converter installs with TCustomFFmpeg::SetPreviewWindowFactory.
TPreviewWindowFactory MakeQtPreviewWindowFactory();

}  // namespace tessaro
