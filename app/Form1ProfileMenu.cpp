// The profile menu and the profile bar.
#include "app/Form1.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

#include "rules/panel/PanelValues.h"
#include "rules/profiles/ProfileMenuRules.h"
#include "rules/profiles/Profiles.h"
#include "rules/tasks/TaskGlobals.h"
#include "platform/ui/Application.h"
#include "platform/ui/MessageService.h"
#include "platform/core/ProgramFolder.h"
#include "resources/ProgramPictures.h"

namespace tessaro {
namespace {

// Unselected captions and the arrow use kMenuText; kMenuHighlight fills a selected category row
// and the row of the profile chosen last.
const QColor kMenuText(40, 61, 81);
const QColor kMenuHighlight(40, 118, 212);
// kProfileSelected is the background of a profile row under the pointer; kBarText is the caption
// colour on the profile bar.
const QColor kProfileSelected(199, 211, 216);
const QColor kBarText(248, 248, 248);

// Faces for the descriptions: the menu's own, then narrow ones.
const char* const kDescriptionFamilies[] = {"Tahoma", "Liberation Sans Narrow", "DejaVu Sans Condensed",
                                            "Nimbus Sans Narrow"};
// Tried largest first, each size with every family in turn, so a narrow face at 12 wins over the
// menu's own face at 11.
constexpr int kDescriptionPixelSizes[] = {12, 11, 10, 9};

// Pixel sizes keep the text's metrics in the same units as the item rectangles, whatever the
// screen's point-size setting.
QFont MenuFont(const char* family, int pixelSize)
{
    QFont font(family);
    font.setPixelSize(pixelSize);
    return font;
}

// The captions of both kinds of item; a profile's is bold and underlined.
QFont CaptionFont(bool profileItem)
{
    QFont font = MenuFont("Tahoma", 12);
    font.setBold(profileItem);
    font.setUnderline(profileItem);
    return font;
}

// A category's caption starts at 25; the submenu's arrow takes the last 11
// columns, with a gap of 6 before it.
constexpr int kCategoryCaptionLeft = 25;
constexpr int kArrowRoom = 17;
// A profile's caption starts at 43 and keeps 5 from the right edge.
constexpr int kProfileCaptionLeft = 43;
constexpr int kProfileCaptionRight = 5;

// The rectangle a profile item's description is drawn in.
QRect DescriptionRect(const QRect& item)
{
    // 43 in from the left, 15 down below the caption, 5 in from the right, and 15 spare at the
    // bottom. For an item at (0,0), 300 wide and 60 high, right() is 299, so the rect is 251 wide
    // and 30 high.
    return QRect(item.left() + 43, item.top() + 15, item.right() - 5 - (item.left() + 43), item.height() - 30);
}

// The path is rebuilt on every call; the recent list and the last click are read from and written
// to this file.
std::string SetupIni() { return ProgramFolder() + "Setup.ini"; }

// Picture at its own size, from its sharpest version for the canvas's device pixels.
void DrawPicture(QPainter& canvas, const QPoint& at, const QImage& picture)
{
    // A painter without a device falls back to a ratio of 1.
    const qreal ratio = canvas.device() ? canvas.device()->devicePixelRatioF() : 1.0;
    canvas.save();
    canvas.setRenderHint(QPainter::SmoothPixmapTransform);
    // The target is in logical units, so a picture chosen for a higher ratio is drawn into the
    // same area at its finer detail.
    canvas.drawImage(QRectF(at, QSizeF(picture.deviceIndependentSize())), ProgramPictureFor(picture, ratio));
    canvas.restore();
}

// Ampersands are dropped wherever text is measured or drawn, so both see the same string.
QString WithoutAmpersands(QString text) { return text.remove('&'); }

bool ValidProfile(int32_t index) { return index >= 0 && index < static_cast<int32_t>(Profiles.size()); }

// The index is decoded from the object name that AddProfileItem gave the item; callers check it
// with ValidProfile.
int32_t ProfileOfItem(const QAction* item) { return ProfileIndexOfItemName(item->objectName().toStdString()); }

}  // namespace

void TForm1::ChooseDescriptionFont()
{
    // Cached line counts depend on the font, so they are dropped before the font is chosen again.
    descriptionLines_.clear();
    // The largest size, the menu's own face first, at which every description
    // of the catalogue wraps into the lines its item is measured for.
    std::vector<std::pair<QString, QRect>> descriptions;
    // Only the built-in profiles set the font, and only as far as Profiles actually reaches.
    for (int32_t p = 0; p <= LastBuiltinProfile && p < static_cast<int32_t>(Profiles.size()); ++p) {
        const QString text = QString::fromStdString(Profiles[static_cast<size_t>(p)].Description);
        // The item height comes from the raw text length, ampersands included, while the text
        // measured against it has them removed.
        descriptions.emplace_back(WithoutAmpersands(text),
                                  DescriptionRect(QRect(0, 0, kProfileItemWidth, ProfileItemHeight(text.size()))));
    }
    // A font fits when no wrapped description is taller than its rectangle.
    auto fits = [&](const QFont& font) {
        const QFontMetrics metrics(font);
        for (const auto& [text, rect] : descriptions)
            if (metrics.boundingRect(rect, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, text).height() >
                rect.height())
                return false;
        return true;
    };
    for (int size : kDescriptionPixelSizes)
        for (const char* family : kDescriptionFamilies)
            if (fits(MenuFont(family, size))) {
                descriptionFont_ = MenuFont(family, size);
                return;
            }
    // When nothing fits, the first face at the smallest size is used and the drawing clips the
    // overflow.
    descriptionFont_ = MenuFont(kDescriptionFamilies[0], kDescriptionPixelSizes[std::size(kDescriptionPixelSizes) - 1]);
}

void TForm1::BuildProfileMenu()
{
    ChooseDescriptionFont();
    PROMenu->clear();
    for (int i = 0; i < kProfileCategories; ++i) {
        const QString name = QString::fromStdString(CategoryItemName(i));
        // The object name marks the submenu as a category. MYDrawItem reads its picture number
        // from it, and ShowProfileMenu matches it against the last click's root.
        TProfileMenu* sub = PROMenu->AddSubmenu(kProfileCategoryCaptions[i]);
        sub->setObjectName(name);
        sub->menuAction()->setObjectName(name);
        sub->menuAction()->setToolTip(name);
        categoryMenus_[i] = sub;
        // With no profiles, the categories stay as empty submenus.
        if (Profiles.empty())
            continue;
        // Category 0 holds the recent list from Setup.ini; every other category lists the profiles
        // whose CategoryId equals its number.
        if (i == 0) {
            RebuildRecentMenu();
            continue;
        }
        for (size_t p = 0; p < Profiles.size(); ++p)
            if (Profiles[p].CategoryId == i)
                AddProfileItem(sub, 'C', static_cast<int32_t>(p));
    }
}

QAction* TForm1::AddProfileItem(TProfileMenu* menu, char letter, int32_t index, const std::string& caption)
{
    // An empty caption means the profile's own name.
    QAction* item = menu->addAction(QString::fromStdString(caption.empty() ? Profiles[index].Name : caption));
    const QString name = QString::fromStdString(ProfileItemName(letter, index));
    item->setObjectName(name);
    item->setToolTip(name);
    // The item is captured by pointer; its click runs inside CallHandler.
    connect(item, &QAction::triggered, this, [this, item] { CallHandler([&] { PROMENUClick(item); }); });
    return item;
}

// The clicked item may be among those removed: they go once its click is over.
static void RemoveItemsLater(QMenu* menu)
{
    // actions() returns a copy of the list, so removing items while looping over it is fine.
    for (QAction* item : menu->actions()) {
        menu->removeAction(item);
        item->deleteLater();
    }
}

void TForm1::RebuildRecentMenu()
{
    TProfileMenu* recent = categoryMenus_[0];
    RemoveItemsLater(recent);
    // Entries of -1 in the recent list are skipped.
    for (int32_t index : ReadRecentProfiles(SetupIni(), static_cast<int32_t>(Profiles.size())))
        if (index != -1)
            AddProfileItem(recent, 'H', index);
}

void TForm1::RebuildUserMenu(const std::vector<TUserProfileItem>& items)
{
    TProfileMenu* user = categoryMenus_[kProfileCategories - 1];
    RemoveItemsLater(user);
    // User items whose profile index is out of range get no menu entry.
    for (const TUserProfileItem& item : items)
        if (ValidProfile(item.ProfileIndex))
            AddProfileItem(user, 'U', item.ProfileIndex, item.Caption);
}

int TForm1::DescriptionLines(const QAction* item) const
{
    const int32_t index = ProfileOfItem(item);
    if (!ValidProfile(index) || Profiles[index].Description.empty())
        return 0;
    const QString text = WithoutAmpersands(QString::fromStdString(Profiles[index].Description));
    // Counts are cached by description text, so profiles with the same description share one
    // measurement.
    if (const auto known = descriptionLines_.constFind(text); known != descriptionLines_.constEnd())
        return *known;
    // A height of 65536 leaves the wrap unclipped, so the bounding rect shows the full text.
    const QRect room = DescriptionRect(QRect(0, 0, kProfileItemWidth, 1 << 16));
    const QFontMetrics metrics(descriptionFont_);
    const int height =
        metrics.boundingRect(QRect(room.topLeft(), QSize(room.width(), 1 << 16)), Qt::AlignLeft | Qt::TextWordWrap,
                             text)
            .height();
    // This rounds up (height minus leading) over the line spacing, with a minimum of 1. With
    // spacing 15 and leading 1, three lines of height 44 give 57/15 = 3.
    const int lines = std::max(1, (height + metrics.lineSpacing() - 1 - metrics.leading()) / metrics.lineSpacing());
    descriptionLines_.insert(text, lines);
    return lines;
}

void TForm1::MYMeasureItem(QAction* sender, int& width, int& height)
{
    const QString caption = WithoutAmpersands(sender->text());
    if (sender->menu()) {
        // The caption's advance plus its left offset and the arrow room, but never narrower than
        // kCategoryItemWidth.
        width = std::max(kCategoryItemWidth,
                         kCategoryCaptionLeft + QFontMetrics(CaptionFont(false)).horizontalAdvance(caption) + kArrowRoom);
        height = kCategoryItemHeight;
        return;
    }
    width = std::max(kProfileItemWidth, kProfileCaptionLeft +
                                            QFontMetrics(CaptionFont(true)).horizontalAdvance(caption) +
                                            kProfileCaptionRight + 1);
    // One height for the items of a menu: that of its longest description.
    int lines = DescriptionLines(sender);
    // Every profile row of the same menu gets the largest count, so all rows share one height.
    if (auto* menu = qobject_cast<QMenu*>(sender->parent()))
        for (const QAction* item : menu->actions())
            if (!item->menu() && !item->isSeparator())
                lines = std::max(lines, DescriptionLines(item));
    height = ProfileItemHeightForLines(lines);
}

void TForm1::MYDrawItem(QAction* sender, QPainter& canvas, const QRect& rect, bool selected)
{
    if (sender->menu()) {
        canvas.fillRect(rect, selected ? kMenuHighlight : Qt::white);
        canvas.setPen(selected ? Qt::white : kMenuText);
        canvas.setFont(CaptionFont(false));
        canvas.drawText(QRect(rect.left() + kCategoryCaptionLeft, rect.top() + 6,
                              rect.width() - kCategoryCaptionLeft - kArrowRoom, rect.height() - 6),
                        Qt::AlignLeft | Qt::AlignTop, WithoutAmpersands(sender->text()));
        // This white strip, painted after the caption, keeps the 22-pixel icon column clear.
        canvas.fillRect(QRect(rect.left(), rect.top(), 22, rect.height()), Qt::white);
        const int category = ProfileIndexOfItemName(sender->objectName().toStdString());
        DrawPicture(canvas, QPoint(rect.left() + 4, rect.top() + 4), ProgramPicture(QString("ROOTPRO/%1").arg(category)));
        // The submenu's arrow, which an owner-drawn item has to draw itself.
        const int x = rect.right() - 10;
        const int y = rect.center().y();
        canvas.setRenderHint(QPainter::Antialiasing);
        canvas.setPen(Qt::NoPen);
        canvas.setBrush(selected ? QColor(Qt::white) : kMenuText);
        canvas.drawPolygon(QPolygon({QPoint(x, y - 4), QPoint(x + 4, y), QPoint(x, y + 4)}));
        return;
    }
    QColor background = selected ? kProfileSelected : QColor(Qt::white);
    QColor text = kMenuText;
    // The item chosen last stands out while its category is open again, until
    // the pointer picks a row of it: one row is highlighted at a time.
    auto* parent = qobject_cast<QMenu*>(sender->parent());
    // The decision rests on the stored last click (menu name and row), this row's position, and
    // whether any row of the menu is selected or active.
    if (parent && ShowsAsLastChosen(ReadLastClick(SetupIni()), parent->objectName().toStdString(),
                                    static_cast<int>(parent->actions().indexOf(sender)),
                                    selected || parent->activeAction() != nullptr)) {
        background = kMenuHighlight;
        text = Qt::white;
    }
    canvas.fillRect(rect, background);
    canvas.setFont(CaptionFont(true));
    canvas.setPen(text);
    // The caption takes the top 17 pixels; the description rect starts at 15.
    canvas.drawText(QRect(rect.left() + kProfileCaptionLeft, rect.top(),
                          rect.width() - kProfileCaptionLeft - kProfileCaptionRight, 17),
                    Qt::AlignLeft | Qt::AlignVCenter, WithoutAmpersands(sender->text()));
    // Clears the 40-pixel icon column before the icon is drawn.
    canvas.fillRect(QRect(rect.left(), rect.top(), 40, rect.height()), Qt::white);
    const int32_t index = ProfileOfItem(sender);
    if (!ValidProfile(index))
        return;
    DrawPicture(canvas, QPoint(rect.left() + 4, rect.top()),
                ProgramPicture(QString::fromStdString("profiles/" + Profiles[index].IconName)));
    // Only the lines the item was measured for (drawText clips to the rectangle).
    canvas.setFont(descriptionFont_);
    canvas.drawText(DescriptionRect(rect), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap,
                    WithoutAmpersands(QString::fromStdString(Profiles[index].Description)));
}

void TForm1::PROMENUClick(QAction* sender)
{
    // Busy stays set for the whole click and is cleared on each way out.
    const int32_t b = ProfileOfItem(sender);
    Busy = true;
    if (Tree1->SelectedCount() == 0 || !ValidProfile(b)) {
        Busy = false;
        return;
    }
    const QString caption = WithoutAmpersands(sender->text());
    auto* parent = qobject_cast<QMenu*>(sender->parent());
    // Without a parent menu, the last click is stored with position -1 and an empty root.
    const int position = parent ? static_cast<int>(parent->actions().indexOf(sender)) : -1;
    const std::string root = parent ? parent->objectName().toStdString() : std::string();
    // Only when at least one task took the profile are the bar, the last click and the recent list
    // updated. The recent menu is rebuilt only when RecordChosenProfile reports true.
    if (ApplyProfile(b) > 0) {
        CurrentProfileCategory = Profiles[b].CategoryId;
        CurrentProfileCaption = caption.toStdString();
        DrawProfileBar(0);
        WriteLastClick(SetupIni(), {root, position});
        if (RecordChosenProfile(SetupIni(), b, DefaultProfile))
            RebuildRecentMenu();
    }
    Tree1->viewport()->update();
    Busy = false;
    Button_set->setEnabled(true);
    ProfileSettings1->setEnabled(true);
}

void TForm1::DrawProfileBar(int state)
{
    // Made at the bar's device pixels, so that its caption is drawn sharp.
    const qreal ratio = profile_bar->devicePixelRatioF();
    // The bar is 489x21 logical pixels. At a ratio of 1.5 that gives lround(733.5)=734 by
    // lround(31.5)=32 device pixels.
    QImage bar(static_cast<int>(std::lround(489 * ratio)), static_cast<int>(std::lround(21 * ratio)),
               QImage::Format_RGB32);
    bar.setDevicePixelRatio(ratio);
    bar.fill(Qt::black);
    QPainter p(&bar);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const QImage states = ProgramPictureFor(profile_bak, ratio);
    // The source band is scaled by the strip's own ratio, which need not match the bar's.
    const qreal scale = states.devicePixelRatio();
    // state picks a 21-pixel band of the strip. The handlers use 0 at rest, 1 under the pointer
    // and 2 pressed, so state 2 at scale 2 starts at y 84.
    p.drawImage(QRectF(0, 0, 489, 21), states, QRectF(0, state * 21 * scale, 489 * scale, 21 * scale));
    p.setPen(kBarText);
    QFont font("Tahoma");
    font.setPixelSize(12);
    p.setFont(font);
    p.drawText(QRect(25, 3, 460, 16), Qt::AlignLeft | Qt::AlignVCenter,
               QString::fromStdString(CurrentProfileCaption));
    // Category pictures start at ImageList3 index 0 for category 1; category 0 and below draw no
    // picture.
    if (CurrentProfileCategory >= 1)
        DrawPicture(p, QPoint(5, 2), ProgramListImage("ImageList3", CurrentProfileCategory - 1));
    p.end();
    profile_bar->SetPicture(bar);
}

void TForm1::ShowDefaultProfileOnBar()
{
    if (ValidProfile(DefaultProfile)) {
        CurrentProfileCategory = Profiles[DefaultProfile].CategoryId;
        CurrentProfileCaption = Profiles[DefaultProfile].Name;
    }
    DrawProfileBar(0);
}

void TForm1::profile_barMouseEnter(QObject* sender) { DrawProfileBar(1); }

void TForm1::profile_barMouseLeave(QObject* sender) { DrawProfileBar(0); }

void TForm1::profile_barMouseDown(QObject* sender, Qt::MouseButton button, Qt::KeyboardModifiers shift, int x,
                                  int y)
{
    // Only the left and middle buttons open the menu.
    if (button != Qt::LeftButton && button != Qt::MiddleButton)
        return;
    // The bar shows pressed even when the warning follows; the release redraws it at rest.
    DrawProfileBar(2);
    if (Tree1->SelectedCount() == 0) {
        MessageDlg("Please select files which you want to make changes.", TMsgKind::mtInformation,
                   TMsgButtons::mbOK);
        return;
    }
    // This asks ShowProfileMenu to open the category clicked last.
    OpenLastCategory = true;
    ShowProfileMenu(profile_bar->mapToGlobal(QPoint(200, -330)));
}

void TForm1::profile_barMouseUp(QObject* sender, Qt::MouseButton button, Qt::KeyboardModifiers shift, int x,
                                int y)
{
    // A right-button release leaves the bar's picture as it was.
    if (button != Qt::RightButton)
        DrawProfileBar(0);
}

void TForm1::ShowProfileMenu(const QPoint& at)
{
    if (OpenLastCategory) {
        // The flag is used up by one popup.
        OpenLastCategory = false;
        const QString root = QString::fromStdString(ReadLastClick(SetupIni()).Root);
        for (TProfileMenu* category : categoryMenus_)
            if (category && category->objectName() == root)
                PROMenu->OpenSubmenuOnShow(category->menuAction());
    }
    PROMenu->popup(at);
}

void TForm1::Button_profileClick(QObject* sender)
{
    // This path does not set OpenLastCategory, so the menu opens with no category expanded.
    ShowProfileMenu(Button_profile->mapToGlobal(QPoint(0, -336)));
}

// Same spot as a press on the bar, but without reopening the last category.
void TForm1::casdf1Click(QObject* sender) { ShowProfileMenu(profile_bar->mapToGlobal(QPoint(200, -330))); }

void TForm1::ChangeProfile1Click(QObject* sender) { casdf1Click(sender); }

}  // namespace tessaro
