// Draws the program's pictures and its completion sound at build time.
// Usage: picture-generator OUTPUT_FOLDER WAV_FILE NAME...
// Each NAME is written as OUTPUT_FOLDER/NAME.png and, drawn at twice the
// pixels for scaled displays, OUTPUT_FOLDER/NAME@2x.png; an unknown name fails.
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>

#include <cstdio>

#include "Chime.h"
#include "Pictures.h"

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);  // fonts for the captions
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s OUTPUT_FOLDER WAV_FILE NAME...\n", argv[0]);
        return 2;
    }
    QDir out(QString::fromLocal8Bit(argv[1]));
    for (int i = 3; i < argc; ++i) {
        QString name = QString::fromLocal8Bit(argv[i]);
        for (int scale : {1, 2}) {
            QImage picture = tessaro::resources::DrawPicture(name, scale);
            if (picture.isNull()) {
                std::fprintf(stderr, "no picture is called %s\n", argv[i]);
                return 1;
            }
            QString path = out.filePath(name + (scale == 1 ? ".png" : "@2x.png"));
            QDir().mkpath(QFileInfo(path).path());
            if (!picture.save(path, "PNG")) {
                std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
                return 1;
            }
        }
    }
    if (!tessaro::resources::WriteChime(argv[2])) {
        std::fprintf(stderr, "cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
