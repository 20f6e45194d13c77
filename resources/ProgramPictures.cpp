/*
 * Loads pictures from the Qt resources by name and tags each loaded image with that name in its
 * text, so later calls can find its @2x file. ProgramPictureAt and ProgramIcon use that sharper
 * file for denser screens, and AtDevicePixels scales the result to the logical size times the
 * ratio.
 */
#include "resources/ProgramPictures.h"

#include <QPixmap>

#include <cmath>

namespace tessaro {
namespace {

// Where a picture came from, carried in its text so that copies keep it.
const char kNameKey[] = "tessaro-picture";

}  // namespace

QImage ProgramPicture(const QString& name)
{
    QImage picture(":/" + name + ".png");
    if (!picture.isNull())
        picture.setText(kNameKey, name);
    return picture;
}

QImage ProgramListImage(const QString& list, int index)
{
    return ProgramPicture(list + "/" + QString::number(index));
}

QImage ProgramPictureFor(const QImage& picture, qreal ratio)
{
    const QString name = picture.text(kNameKey);
    // Only a named picture at ratio 1 is replaced, and only for a ratio above 1.
    if (ratio <= 1 || name.isEmpty() || picture.devicePixelRatio() != 1)
        return picture;
    QImage sharp(":/" + name + "@2x.png");
    if (sharp.isNull())
        return picture;
    sharp.setDevicePixelRatio(2);
    sharp.setText(kNameKey, name);
    return sharp;
}

QImage AtDevicePixels(const QImage& image, QSize size, qreal ratio)
{
    // Rounded to whole pixels: 16 by 16 at ratio 1.5 gives 24 by 24.
    const QSize pixels(static_cast<int>(std::lround(size.width() * ratio)),
                       static_cast<int>(std::lround(size.height() * ratio)));
    if (image.isNull() || pixels.isEmpty())
        return image;
    QImage scaled = image.size() == pixels ? image
                                           : image.scaled(pixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    scaled.setDevicePixelRatio(ratio);
    return scaled;
}

QImage ProgramPictureAt(const QImage& picture, qreal ratio)
{
    if (ratio == 1)
        return picture;
    // At 1.5 a 16 by 16 picture loads its @2x file and scales it down to 24 by 24, keeping the
    // logical size.
    return AtDevicePixels(ProgramPictureFor(picture, ratio), picture.size(), ratio);
}

QIcon ProgramIcon(const QImage& picture)
{
    QIcon icon(QPixmap::fromImage(picture));
    const QImage sharp = ProgramPictureFor(picture, 2);
    // Added only when a @2x file was found, since ProgramPictureFor otherwise returns the picture
    // unchanged.
    if (sharp.devicePixelRatio() != picture.devicePixelRatio())
        icon.addPixmap(QPixmap::fromImage(sharp));
    return icon;
}

}  // namespace tessaro
