/*
 * Draws each named picture of the program with QPainter, from a catalogue that maps names to
 * painter functions. DrawPicture looks up the name, sets the file-wide g_scale, runs the painter
 * and resets the scale to 1. Each painter starts from Blank, which sizes its image by that scale
 * and records it as the device pixel ratio. The painters can therefore draw in scale-1 coordinates
 * and still get twice the pixels at scale 2. Buttons and track markers come as strips of four
 * slices: normal, hover, pressed and disabled.
 */
#include "Pictures.h"

#include <QFont>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>

namespace tessaro::resources {
namespace {

const QColor kBlue(40, 118, 212);
const QColor kText(40, 61, 81);

// Play and Run are drawn the same way.
enum class Glyph { Plus, Minus, Play, Pause, Stop, Camera, Folder, Dots, Run, SetStart, SetEnd, PlayRange };

// The scale the pictures are drawn at now: their sizes and coordinates stay
// those of the scale 1 picture, the painter scales them.
double g_scale = 1;

// Reads g_scale, so it is only correct while DrawPicture has it set. For example, w = 30 at scale
// 2 gives a 60-pixel-wide image with ratio 2, and a painter on it still treats the width as 30.
QImage Blank(int w, int h, QColor fill = Qt::transparent)
{
    QImage image(qRound(w * g_scale), qRound(h * g_scale), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(g_scale);
    image.fill(fill);
    return image;
}

// save and restore keep this function's pen, brush and hints from leaking into the caller, which
// goes on to draw captions with the same painter. Every shape is placed around the box centre in
// units of r, half the box's shorter side. The pen width is at least 1.5: an 18-high box gives
// 2.25.
void DrawGlyph(QPainter& p, Glyph glyph, const QRectF& box, const QColor& color)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(color, std::max(1.5, box.height() / 8), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(color);
    const QPointF c = box.center();
    const double r = std::min(box.width(), box.height()) / 2;
    switch (glyph) {
    case Glyph::Plus:
        p.drawLine(QPointF(c.x() - r * 0.7, c.y()), QPointF(c.x() + r * 0.7, c.y()));
        p.drawLine(QPointF(c.x(), c.y() - r * 0.7), QPointF(c.x(), c.y() + r * 0.7));
        break;
    case Glyph::Minus:
        p.drawLine(QPointF(c.x() - r * 0.7, c.y()), QPointF(c.x() + r * 0.7, c.y()));
        break;
    case Glyph::Play:
    case Glyph::Run: {
        QPolygonF tri{QPointF(c.x() - r * 0.5, c.y() - r * 0.7), QPointF(c.x() + r * 0.7, c.y()),
                      QPointF(c.x() - r * 0.5, c.y() + r * 0.7)};
        p.drawPolygon(tri);
        break;
    }
    case Glyph::Pause:
        // Without a pen, the filled bars get no rounded outline that would widen them.
        p.setPen(Qt::NoPen);
        p.drawRect(QRectF(c.x() - r * 0.6, c.y() - r * 0.65, r * 0.4, r * 1.3));
        p.drawRect(QRectF(c.x() + r * 0.2, c.y() - r * 0.65, r * 0.4, r * 1.3));
        break;
    case Glyph::Stop:
        p.setPen(Qt::NoPen);
        p.drawRect(QRectF(c.x() - r * 0.55, c.y() - r * 0.55, r * 1.1, r * 1.1));
        break;
    case Glyph::Camera:
        p.setPen(Qt::NoPen);
        p.drawRoundedRect(QRectF(c.x() - r * 0.85, c.y() - r * 0.45, r * 1.7, r * 1.1), 2, 2);
        p.drawRect(QRectF(c.x() - r * 0.3, c.y() - r * 0.7, r * 0.6, r * 0.3));
        // A white lens drawn over the filled body.
        p.setBrush(Qt::white);
        p.drawEllipse(QPointF(c.x(), c.y() + r * 0.1), r * 0.32, r * 0.32);
        break;
    case Glyph::Folder: {
        p.setPen(Qt::NoPen);
        QPainterPath path;
        path.moveTo(c.x() - r * 0.85, c.y() - r * 0.5);
        path.lineTo(c.x() - r * 0.3, c.y() - r * 0.5);
        path.lineTo(c.x() - r * 0.15, c.y() - r * 0.3);
        path.lineTo(c.x() + r * 0.85, c.y() - r * 0.3);
        path.lineTo(c.x() + r * 0.85, c.y() + r * 0.6);
        path.lineTo(c.x() - r * 0.85, c.y() + r * 0.6);
        path.closeSubpath();
        p.drawPath(path);
        break;
    }
    case Glyph::Dots:
        p.setPen(Qt::NoPen);
        for (int i = -1; i <= 1; ++i)
            p.drawEllipse(QPointF(c.x() + i * r * 0.55, c.y() + r * 0.2), r * 0.15, r * 0.15);
        break;
    case Glyph::SetStart:
    case Glyph::SetEnd: {
        // dir mirrors the glyph. For SetStart the bar sits at c.x − 0.5r and the arrow points
        // right, reaching c.x + 0.5r. SetEnd is the same shape reflected.
        double dir = glyph == Glyph::SetStart ? 1 : -1;
        double x = c.x() - dir * r * 0.5;
        p.drawLine(QPointF(x, c.y() - r * 0.7), QPointF(x, c.y() + r * 0.7));
        p.drawLine(QPointF(x, c.y() - r * 0.7), QPointF(x + dir * r * 0.35, c.y() - r * 0.7));
        p.drawLine(QPointF(x, c.y() + r * 0.7), QPointF(x + dir * r * 0.35, c.y() + r * 0.7));
        QPolygonF tri{QPointF(x + dir * r * 0.35, c.y() - r * 0.35), QPointF(x + dir * r * 1.0, c.y()),
                      QPointF(x + dir * r * 0.35, c.y() + r * 0.35)};
        p.drawPolygon(tri);
        break;
    }
    // Two bars at ±0.8r enclose a smaller play triangle.
    case Glyph::PlayRange: {
        p.drawLine(QPointF(c.x() - r * 0.8, c.y() - r * 0.7), QPointF(c.x() - r * 0.8, c.y() + r * 0.7));
        p.drawLine(QPointF(c.x() + r * 0.8, c.y() - r * 0.7), QPointF(c.x() + r * 0.8, c.y() + r * 0.7));
        QPolygonF tri{QPointF(c.x() - r * 0.35, c.y() - r * 0.5), QPointF(c.x() + r * 0.5, c.y()),
                      QPointF(c.x() - r * 0.35, c.y() + r * 0.5)};
        p.drawPolygon(tri);
        break;
    }
    }
    p.restore();
}

// Four slices side by side: normal, hover, pressed, disabled.
QImage ButtonStrip(int w, int h, Glyph glyph, const QString& caption = {})
{
    // The four slices sit side by side, each w wide. The opaque fill shows in the corners that the
    // rounded rectangles leave.
    QImage strip = Blank(w * 4, h, QColor(238, 242, 246));
    QPainter p(&strip);
    p.setRenderHint(QPainter::Antialiasing);
    struct Look {
        QColor top, bottom, border, glyph;
        double shift;
    };
    // Only the pressed look has a shift of 1, which moves its glyph and caption one pixel down and
    // right.
    const Look looks[4] = {
        {QColor(250, 252, 254), QColor(212, 224, 236), QColor(138, 162, 186), kBlue, 0},
        {QColor(255, 255, 255), QColor(196, 222, 250), kBlue, QColor(20, 90, 180), 0},
        {QColor(180, 202, 228), QColor(214, 228, 242), QColor(28, 84, 160), QColor(16, 70, 150), 1},
        {QColor(240, 242, 244), QColor(228, 232, 236), QColor(196, 204, 212), QColor(168, 176, 184), 0},
    };
    for (int s = 0; s < 4; ++s) {
        const Look& look = looks[s];
        // The 0.5 offset puts the 1-pixel border on pixel centres, and w − 1 keeps it inside its
        // own slice.
        QRectF r(s * w + 0.5, 0.5, w - 1, h - 1);
        QLinearGradient g(r.topLeft(), r.bottomLeft());
        g.setColorAt(0, look.top);
        g.setColorAt(1, look.bottom);
        p.setPen(QPen(look.border, 1));
        p.setBrush(g);
        p.drawRoundedRect(r, 4, 4);
        // A captioned button keeps its glyph small at the left.
        double side = caption.isEmpty() ? h - 8 : h * 0.55;
        QRectF glyphBox(0, 0, side, side);
        glyphBox.moveCenter(caption.isEmpty() ? QPointF(s * w + w / 2.0 + look.shift, h / 2.0 + look.shift)
                                              : QPointF(s * w + 6 + side / 2 + look.shift, h / 2.0 + look.shift));
        DrawGlyph(p, glyph, glyphBox, look.glyph);
        if (!caption.isEmpty()) {
            QFont font("DejaVu Sans");
            // Two fifths of the height, kept between 11 and 16: 31 gives 12, 40 gives 16, and 44
            // would give 17 but is capped at 16.
            font.setPixelSize(std::clamp(h * 2 / 5, 11, 16));
            font.setBold(true);
            p.setFont(font);
            // The disabled slice greys its caption with that look's glyph colour.
            p.setPen(s == 3 ? look.glyph : kText);
            // The text box starts 2 past the glyph's right edge and ends 4 short of the slice's
            // right edge, and the caption is centred between them.
            QRectF text(glyphBox.right() + 2 + look.shift, look.shift, s * w + w - glyphBox.right() - 6, h);
            p.drawText(text, Qt::AlignCenter, caption);
        }
    }
    return strip;
}

// Integer hue steps of 360/14 starting at 200 and wrapping: i = 1 gives 225, and i = 13 gives (334
// + 200) % 360 = 174.
QColor CategoryColour(int i) { return QColor::fromHsv((i * 360 / 14 + 200) % 360, 170, 200); }

// Category i of the profile menu: 0 recent, 1 tablet, 2 to 10 phone series,
// 11 video, 12 audio, 13 the user's own.
QImage CategoryIcon(int i)
{
    QImage image = Blank(16, 16);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QColor colour = CategoryColour(i);
    p.setPen(QPen(colour.darker(140), 1));
    p.setBrush(colour);
    if (i == 0) {
        p.drawEllipse(QRectF(1.5, 1.5, 13, 13));
        p.setPen(QPen(Qt::white, 1.5));
        p.drawLine(QPointF(8, 8), QPointF(8, 4));
        p.drawLine(QPointF(8, 8), QPointF(11, 9.5));
    } else if (i == 1) {
        p.drawRoundedRect(QRectF(1.5, 3.5, 13, 9), 2, 2);
        p.fillRect(QRectF(3.5, 5, 9, 6), QColor(230, 240, 255));
    } else if (i <= 10) {
        p.drawRoundedRect(QRectF(4.5, 0.5, 7, 15), 2, 2);
        // The screen height varies with i % 3 (7, 8 or 9), so neighbouring phone series look
        // different.
        p.fillRect(QRectF(5.5, 2, 5, 7 + (i % 3)), QColor(230, 240, 255));
    } else if (i == 11) {
        p.drawRect(QRectF(1.5, 3.5, 13, 9));
        p.setBrush(Qt::white);
        p.setPen(Qt::NoPen);
        for (int k = 0; k < 4; ++k) {
            p.drawRect(QRectF(2.5 + k * 3.2, 4.2, 1.6, 1.4));
            p.drawRect(QRectF(2.5 + k * 3.2, 10.4, 1.6, 1.4));
        }
    } else if (i == 12) {
        p.drawEllipse(QRectF(2, 10, 5, 4));
        p.drawEllipse(QRectF(9, 9, 5, 4));
        p.setPen(QPen(colour.darker(140), 1.6));
        p.drawLine(QPointF(6.5, 12), QPointF(6.5, 3));
        p.drawLine(QPointF(13.5, 11), QPointF(13.5, 2));
        p.drawLine(QPointF(6.5, 3), QPointF(13.5, 2));
    } else {
        p.drawEllipse(QRectF(5, 1.5, 6, 6));
        p.drawRoundedRect(QRectF(2.5, 8.5, 11, 6.5), 3, 3);
    }
    return image;
}

// Any kind other than PHONE, TABLET or VIDEO gets the note drawing.
QImage ProfileIcon(const QString& kind)
{
    QImage image = Blank(32, 32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(kText, 1.5));
    p.setBrush(QColor(250, 252, 255));
    if (kind == "PHONE") {
        p.drawRoundedRect(QRectF(9, 2, 14, 28), 3, 3);
        p.fillRect(QRectF(11, 6, 10, 17), kBlue);
    } else if (kind == "TABLET") {
        p.drawRoundedRect(QRectF(2, 6, 28, 20), 3, 3);
        p.fillRect(QRectF(5, 9, 22, 14), kBlue);
    } else if (kind == "VIDEO") {
        p.setBrush(kBlue);
        p.drawRoundedRect(QRectF(2, 7, 20, 18), 3, 3);
        p.drawPolygon(QPolygonF{QPointF(23, 16), QPointF(30, 10), QPointF(30, 22)});
    } else {
        p.setBrush(kBlue);
        p.drawEllipse(QRectF(4, 20, 9, 7));
        p.drawEllipse(QRectF(18, 18, 9, 7));
        p.setPen(QPen(kBlue, 2.5));
        p.drawLine(QPointF(12, 23), QPointF(12, 6));
        p.drawLine(QPointF(26, 21), QPointF(26, 4));
        p.drawLine(QPointF(12, 6), QPointF(26, 4));
    }
    return image;
}

// The profile bar's three states stacked, 21 rows each.
QImage ProfileBarStates()
{
    // Three states at 21 rows each make 63 rows. Each state is a 20-high rounded bar with a small
    // white down-pointing triangle near its right end.
    QImage image = Blank(489, 63);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor tops[3] = {QColor(70, 110, 160), QColor(60, 140, 225), QColor(30, 70, 130)};
    for (int s = 0; s < 3; ++s) {
        QRectF r(0.5, s * 21 + 0.5, 488, 20);
        QLinearGradient g(r.topLeft(), r.bottomLeft());
        g.setColorAt(0, tops[s].lighter(125));
        g.setColorAt(1, tops[s].darker(120));
        p.setPen(QPen(tops[s].darker(160), 1));
        p.setBrush(g);
        p.drawRoundedRect(r, 3, 3);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(248, 248, 248));
        double y = s * 21 + 8;
        p.drawPolygon(QPolygonF{QPointF(470, y), QPointF(480, y), QPointF(475, y + 5)});
    }
    return image;
}

// Step 0 to 10 fills 36° per step, clockwise from twelve o'clock, so step 3 covers 108°. Step 10
// is a full green disc.
QImage TrayIcon(int step)
{
    QImage image = Blank(32, 32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(kText, 1.5));
    p.setBrush(Qt::white);
    p.drawEllipse(QRectF(2, 2, 28, 28));
    p.setPen(Qt::NoPen);
    p.setBrush(step == 10 ? QColor(40, 170, 80) : kBlue);
    // Qt angles are in sixteenths of a degree; 90 × 16 starts at the top, and a negative span runs
    // clockwise.
    p.drawPie(QRectF(4, 4, 24, 24), 90 * 16, -step * 36 * 16);
    return image;
}

// Picks the drawing by exact name; any name not matched above falls to the dot at the end.
QImage ListIcon(const QString& name)
{
    QImage image = Blank(16, 16);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(kText, 1));
    if (name == "ImageList1/0" || name == "ImageList2/0") {  // a file, a merge member
        p.setBrush(name == "ImageList1/0" ? QColor(220, 232, 248) : QColor(236, 240, 244));
        p.drawRect(QRectF(2.5, 3.5, 11, 9));
        p.fillRect(QRectF(3, 4, 2, 8), kText);
        p.fillRect(QRectF(11, 4, 2, 8), kText);
    } else if (name == "ImageList1/1") {  // a merge group
        p.setBrush(QColor(200, 220, 246));
        p.drawRect(QRectF(4.5, 1.5, 10, 8));
        p.drawRect(QRectF(1.5, 6.5, 10, 8));
    } else if (name == "ImageList2/1") {  // effect
        p.setBrush(QColor(240, 190, 40));
        QPolygonF star;
        for (int k = 0; k < 10; ++k) {
            // Ten points 36° apart, starting at the top (−π/2), alternate between radius 7 and
            // radius 3 to form a five-pointed star.
            double a = k * 3.14159265 / 5 - 3.14159265 / 2, r = k % 2 ? 3 : 7;
            star << QPointF(8 + r * std::cos(a), 8 + r * std::sin(a));
        }
        p.drawPolygon(star);
    } else if (name == "ImageList2/3") {  // clip
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(kText, 1.4));
        p.drawEllipse(QRectF(1.5, 9.5, 5, 5));
        p.drawEllipse(QRectF(9.5, 9.5, 5, 5));
        p.drawLine(QPointF(5.5, 10), QPointF(12, 1.5));
        p.drawLine(QPointF(10.5, 10), QPointF(4, 1.5));
    } else if (name == "ImageList2/4") {  // crop
        p.setPen(QPen(kBlue, 1.6));
        p.drawLine(QPointF(4, 1), QPointF(4, 12));
        p.drawLine(QPointF(4, 12), QPointF(15, 12));
        p.drawLine(QPointF(1, 4), QPointF(12, 4));
        p.drawLine(QPointF(12, 4), QPointF(12, 15));
    } else {  // a detail line, and the unused image 2
        p.setPen(Qt::NoPen);
        p.setBrush(name == "ImageList2/2" ? QColor(180, 190, 200) : kBlue);
        p.drawEllipse(QRectF(5, 5, 6, 6));
    }
    return image;
}

QImage Speaker(bool on)
{
    QImage image = Blank(18, 16);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(kText);
    p.drawPolygon(QPolygonF{QPointF(1, 5.5), QPointF(4.5, 5.5), QPointF(9, 1.5), QPointF(9, 14.5),
                            QPointF(4.5, 10.5), QPointF(1, 10.5)});
    p.setBrush(Qt::NoBrush);
    if (on) {
        p.setPen(QPen(kBlue, 1.4));
        // Both arcs run from −60° to +60°, so they open to the right as sound waves.
        p.drawArc(QRectF(7, 4, 6, 8), -60 * 16, 120 * 16);
        p.drawArc(QRectF(6, 1.5, 10, 13), -60 * 16, 120 * 16);
    } else {
        p.setPen(QPen(QColor(200, 40, 40), 1.8));
        p.drawLine(QPointF(11.5, 5), QPointF(16.5, 11));
        p.drawLine(QPointF(16.5, 5), QPointF(11.5, 11));
    }
    return image;
}

// A 270 × 6 vertical gradient with no outline.
QImage PlayBar()
{
    QImage image = Blank(270, 6);
    QPainter p(&image);
    QLinearGradient g(0, 0, 0, 6);
    g.setColorAt(0, QColor(120, 180, 245));
    g.setColorAt(1, kBlue.darker(115));
    p.fillRect(image.rect(), g);
    return image;
}

void DrawFilmStrip(QPainter& p, const QRectF& r, const QColor& colour)
{
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    p.drawRect(r);
    p.setBrush(QColor(255, 255, 255, 150));
    // Holes are 6 wide on a 12 pitch starting 4 in, and stop while a hole still fits. Across 450
    // this gives 37 pairs, the last at x = 436. Each pair has one hole 3 below the top and one 3
    // above the bottom.
    for (double x = r.left() + 4; x + 6 < r.right(); x += 12) {
        p.drawRoundedRect(QRectF(x, r.top() + 3, 6, 5), 1, 1);
        p.drawRoundedRect(QRectF(x, r.bottom() - 8, 6, 5), 1, 1);
    }
}

QImage Splash()
{
    // The gradient below covers the whole image, so the black fill never shows.
    QImage image = Blank(450, 227, Qt::black);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(0, 0, 450, 227);
    g.setColorAt(0, QColor(18, 46, 92));
    g.setColorAt(1, QColor(40, 118, 212));
    p.fillRect(image.rect(), g);
    // Film strips run across the full width, at y 18 to 44 and 183 to 209.
    DrawFilmStrip(p, QRectF(0, 18, 450, 26), QColor(10, 24, 48, 190));
    DrawFilmStrip(p, QRectF(0, 183, 450, 26), QColor(10, 24, 48, 190));
    QFont title("DejaVu Sans");
    title.setPixelSize(54);
    title.setBold(true);
    p.setFont(title);
    p.setPen(QColor(248, 248, 248));
    p.drawText(QRectF(0, 60, 450, 70), Qt::AlignCenter, "Tessaro");
    QFont sub("DejaVu Sans");
    sub.setPixelSize(17);
    p.setFont(sub);
    p.setPen(QColor(200, 222, 250));
    p.drawText(QRectF(0, 128, 450, 30), Qt::AlignCenter, "Video Converter");
    sub.setPixelSize(12);
    p.setFont(sub);
    // Right-aligned inside 440 of the 450 columns, which leaves a 10-pixel margin.
    p.drawText(QRectF(0, 156, 440, 20), Qt::AlignRight | Qt::AlignVCenter, "Version 3.2");
    return image;
}

// The start picture shown over the empty task list; its add button sits on it.
QImage StartPicture()
{
    // A pale radial gradient under a dashed border inset 16, with a blue film frame and a white
    // play triangle in its upper middle and a line of text beneath.
    QImage image = Blank(480, 280, Qt::white);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QRadialGradient g(240, 110, 260);
    g.setColorAt(0, QColor(255, 255, 255));
    g.setColorAt(1, QColor(222, 234, 246));
    p.fillRect(image.rect(), g);
    p.setPen(QPen(QColor(170, 190, 212), 2, Qt::DashLine));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(16, 16, 448, 248), 12, 12);
    DrawFilmStrip(p, QRectF(170, 50, 140, 86), QColor(40, 118, 212, 210));
    p.setBrush(Qt::white);
    p.setPen(Qt::NoPen);
    p.drawPolygon(QPolygonF{QPointF(228, 75), QPointF(258, 93), QPointF(228, 111)});
    QFont font("DejaVu Sans");
    font.setPixelSize(16);
    p.setFont(font);
    p.setPen(kText);
    p.drawText(QRectF(0, 146, 480, 26), Qt::AlignCenter, "Add video or audio files to convert");
    return image;
}

// A track marker, 9 x 13: a pointer up to the track over a stem.
QImage MarkerStrip()
{
    // The four fills follow the button looks' glyph colours: normal, hover, pressed, disabled.
    // Each slice is a pentagon with its apex at the top centre and shoulders 5 rows down.
    const int w = 9, h = 13;
    QImage strip = Blank(w * 4, h, QColor(238, 242, 246));
    QPainter p(&strip);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor fills[4] = {kBlue, QColor(20, 90, 180), QColor(16, 70, 150), QColor(168, 176, 184)};
    for (int s = 0; s < 4; ++s) {
        const double x = s * w;
        p.setPen(Qt::NoPen);
        p.setBrush(fills[s]);
        p.drawPolygon(QPolygonF{QPointF(x + 4.5, 0), QPointF(x + 9, 5), QPointF(x + 9, 13), QPointF(x, 13),
                                QPointF(x, 5)});
    }
    return strip;
}

using Painter = std::function<QImage()>;

// Maps each name to a painter that is run only when that name is drawn. Button entries get a
// "buttons/" prefix, and lambdas capture their Button or index by value.
std::map<QString, Painter> Catalogue()
{
    std::map<QString, Painter> c;
    c["splash/LOGO_FLASH"] = Splash;
    c["main/MAIN_LOGO"] = StartPicture;
    struct Button {
        const char* name;
        int w, h;
        Glyph glyph;
        const char* caption;
    };
    const Button buttons[] = {
        {"main/ZofButton_add", 150, 40, Glyph::Plus, "Add Files"},
        {"main/ZofButton_ADD1", 83, 31, Glyph::Plus, "Add"},
        {"main/ZofButton_remove", 83, 31, Glyph::Minus, "Remove"},
        {"main/ZofButton_RUN", 120, 44, Glyph::Run, "Start"},
        {"main/ZofButton5", 26, 22, Glyph::Dots, nullptr},
        {"main/ZofButton_play", 30, 26, Glyph::Play, nullptr},
        {"main/ZofButton_pause", 30, 26, Glyph::Pause, nullptr},
        {"main/ZofButton_stop", 30, 26, Glyph::Stop, nullptr},
        {"main/ZofButton_shot", 30, 26, Glyph::Camera, nullptr},
        {"main/ZofButton_open", 30, 26, Glyph::Folder, nullptr},
        {"clip/ZofButton_play1", 30, 26, Glyph::PlayRange, nullptr},
        {"clip/ZofButton1", 30, 26, Glyph::SetStart, nullptr},
        {"clip/ZofButton2", 30, 26, Glyph::SetEnd, nullptr},
        {"merge/ZofButton_1", 30, 26, Glyph::Plus, nullptr},
        {"merge/ZofButton2", 30, 26, Glyph::Minus, nullptr},
        {"preferences/ZofButton1", 26, 22, Glyph::Folder, nullptr},
        {"preferences/ZofButton2", 26, 22, Glyph::Dots, nullptr},
    };
    for (const auto& b : buttons)
        c[QString("buttons/") + b.name] = [b] { return ButtonStrip(b.w, b.h, b.glyph, b.caption ? b.caption : ""); };
    c["profile/profile_bak"] = ProfileBarStates;
    // Fourteen entries, categories 0 to 13.
    for (int i = 0; i <= 13; ++i)
        c[QString("ROOTPRO/%1").arg(i)] = [i] { return CategoryIcon(i); };
    // ImageList3/i shows category i + 1, so its 13 entries cover categories 1 to 13.
    for (int i = 0; i <= 12; ++i)
        c[QString("ImageList3/%1").arg(i)] = [i] { return CategoryIcon(i + 1); };
    for (const char* kind : {"PHONE", "TABLET", "VIDEO", "AUDIO"})
        c[QString("profiles/") + kind] = [kind] { return ProfileIcon(kind); };
    // Eleven tray pictures, from empty (0) to complete (10).
    for (int i = 0; i <= 10; ++i)
        c[QString("Tray_icon/%1").arg(i)] = [i] { return TrayIcon(i); };
    for (const char* name : {"ImageList1/0", "ImageList1/1", "ImageList2/0", "ImageList2/1", "ImageList2/2",
                             "ImageList2/3", "ImageList2/4", "ImageList2/5"})
        c[name] = [name] { return ListIcon(name); };
    // Both marker names draw the same strip.
    c["buttons/clip/ZofButton_start"] = MarkerStrip;
    c["buttons/clip/ZofButoon_end"] = MarkerStrip;
    c["player/SOUND_ON"] = [] { return Speaker(true); };
    c["player/SOUND_OFF"] = [] { return Speaker(false); };
    c["player/PLAY_BAR"] = PlayBar;
    return c;
}

}  // namespace

// The catalogue is built once, on the first call. An unknown name returns a null image before
// g_scale is touched. g_scale must be set before the painter runs and reset after it, so later
// drawing sees scale 1.
QImage DrawPicture(const QString& name, double scale)
{
    static const std::map<QString, Painter> catalogue = Catalogue();
    auto it = catalogue.find(name);
    if (it == catalogue.end())
        return {};
    g_scale = scale;
    QImage picture = it->second();
    g_scale = 1;
    return picture;
}

}  // namespace tessaro::resources
