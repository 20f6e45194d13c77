#include "platform/ui/FittingFont.h"

#include <QFontInfo>
#include <QList>
#include <QPushButton>
#include <QRegularExpression>
#include <QStyle>
#include <QStyleOptionButton>

#include <algorithm>

namespace tessaro {
namespace {

// The first comes with the packages the program installs (fonts-liberation).
const char* const kNarrowFamilies[] = {"Liberation Sans Narrow", "Nimbus Sans Narrow", "Arial Narrow",
                                       "DejaVu Sans Condensed"};
// Smaller than this under the window's size is no longer read at a glance.
constexpr double kMostPointsUnder = 1.0;

bool FamilyInstalled(const QString& family)
{
    // Without the face the font machinery substitutes another one.
    return QFontInfo(QFont(family)).family().startsWith(family, Qt::CaseInsensitive);
}

QList<QFont> FontsToTry(const QFont& own)
{
    QStringList families{own.family()};
    for (const char* family : kNarrowFamilies)
        if (FamilyInstalled(family))
            families << family;
    const double largest = own.pointSizeF() > 0 ? own.pointSizeF() : 9.0;
    QList<QFont> fonts;
    for (const QString& family : families)
        for (double under = 0; under <= kMostPointsUnder; under += 0.5) {
            QFont font = own;
            font.setFamily(family);
            font.setPointSizeF(largest - under);
            fonts << font;
        }
    return fonts;
}

}  // namespace

QFont FittingFont(const QFont& own, int available, const std::function<int(const QFont&)>& needed)
{
    QFont least = own;
    int leastNeed = -1;
    for (const QFont& font : FontsToTry(own)) {
        const int need = needed(font);
        if (need <= available)
            return font;
        if (leastNeed < 0 || need < leastNeed) {
            least = font;
            leastNeed = need;
        }
    }
    return least;
}

int CaptionWidth(QPushButton& button)
{
    button.ensurePolished();
    QStyleOptionButton option;
    option.initFrom(&button);
    option.text = button.text();
    const int contents = button.style()->subElementRect(QStyle::SE_PushButtonContents, &option, &button).width();
    QString caption = button.text();
    caption.remove(QRegularExpression("&(?!&)"));
    // A pixel each side for glyphs that reach past their advance.
    return button.fontMetrics().horizontalAdvance(caption) + 2 + (button.width() - contents);
}

void WidenToCaption(QPushButton& button)
{
    button.resize(std::max(button.width(), CaptionWidth(button)), button.height());
}

}  // namespace tessaro
