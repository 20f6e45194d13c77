// What an X server shows of a widget, for window tests that check a picture
// was painted (never a pixel-by-pixel comparison).
#pragma once

#include <QApplication>
#include <QImage>
#include <QScreen>
#include <QWidget>

namespace tessaro::test {

// The widget's window as the server shows it, after pending paints.
inline QImage GrabSurface(QWidget* surface)
{
    QApplication::processEvents();
    return surface->screen()->grabWindow(surface->winId()).toImage().convertToFormat(QImage::Format_RGB32);
}

// Pixels brighter than near-black.
inline int NonBlackPixels(const QImage& image)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            count += (image.pixel(x, y) & 0xFFFFFF) > 0x101010;
    return count;
}

}  // namespace tessaro::test
