// A stand-in for the main window until the real one exists: the skin, the
// pictures and the picture buttons in their places.
#pragma once

#include <QMainWindow>

namespace tessaro {

class TPlaceholderMainWindow : public QMainWindow {
public:
    explicit TPlaceholderMainWindow(QWidget* parent = nullptr);
};

}  // namespace tessaro
