// Every text of every window, in the program's own look: each character has
// a glyph in an installed font, and each caption is whole where it stands.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGlyphRun>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QRawFont>
#include <QRegularExpression>
#include <QSet>
#include <QStackedWidget>
#include <QStyleFactory>
#include <QStyleOptionButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTextLayout>
#include <QTreeWidget>

#include <optional>
#include <set>

#include "platform/ui/Skin.h"
#include "rules/profiles/Profiles.h"
#include "support/window/MainWindowFixture.h"
#include "support/window/ProgramLook.h"

namespace tessaro::test {
namespace {

// The main window and every other form, built under the program's style sheet.
class WindowTextsTest : public MainWindowTest {
protected:
    void SetUp() override
    {
        look_.emplace();
        MainWindowTest::SetUp();
    }
    void TearDown() override
    {
        MainWindowTest::TearDown();
        look_.reset();
    }

    // The program's windows: every top-level widget that is not a menu.
    static QList<QWidget*> Windows()
    {
        QList<QWidget*> windows;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (!qobject_cast<QMenu*>(w) && !w->objectName().isEmpty())
                windows << w;
        return windows;
    }

private:
    std::optional<TProgramLook> look_;
};

// A text a window shows and the font it shows it in.
struct TShownText {
    QString Where;
    QString Text;
    QFont Font;
};

QString WhereOf(const QWidget* w)
{
    QString path = w->objectName();
    for (const QWidget* p = w->parentWidget(); p; p = p->parentWidget())
        if (!p->objectName().isEmpty() && !p->objectName().startsWith("qt_"))
            path = p->objectName() + "/" + path;
    return path;
}

void CollectMenu(const QMenu* menu, const QString& where, std::vector<TShownText>& texts)
{
    for (const QAction* a : menu->actions()) {
        if (a->isSeparator())
            continue;
        texts.push_back({where + "/" + a->text(), a->text(), menu->font()});
        if (a->menu())
            CollectMenu(a->menu(), where + "/" + a->text(), texts);
    }
}

std::vector<TShownText> ShownTexts(const QList<QWidget*>& windows)
{
    std::vector<TShownText> texts;
    auto add = [&](const QWidget* w, const QString& text) {
        if (!text.isEmpty())
            texts.push_back({WhereOf(w), text, w->font()});
    };
    for (QWidget* window : windows) {
        add(window, window->windowTitle());
        QList<QWidget*> widgets = window->findChildren<QWidget*>();
        widgets.prepend(window);
        for (QWidget* w : widgets) {
            if (auto* label = qobject_cast<QLabel*>(w))
                add(w, label->text());
            else if (auto* button = qobject_cast<QAbstractButton*>(w))
                add(w, button->text());
            else if (auto* group = qobject_cast<QGroupBox*>(w))
                add(w, group->title());
            else if (auto* combo = qobject_cast<QComboBox*>(w))
                for (int i = 0; i < combo->count(); ++i)
                    add(w, combo->itemText(i));
            else if (auto* tabs = qobject_cast<QTabBar*>(w))
                for (int i = 0; i < tabs->count(); ++i)
                    add(w, tabs->tabText(i));
            else if (auto* tree = qobject_cast<QTreeWidget*>(w))
                for (int c = 0; c < tree->columnCount(); ++c)
                    add(w, tree->headerItem()->text(c));
            else if (auto* list = qobject_cast<QListWidget*>(w))
                for (int i = 0; i < list->count(); ++i)
                    add(w, list->item(i)->text());
            if (auto* menuBar = qobject_cast<QMenuBar*>(w))
                for (QAction* a : menuBar->actions())
                    if (a->menu()) {
                        add(w, a->text());
                        CollectMenu(a->menu(), WhereOf(w), texts);
                    }
        }
        for (QMenu* menu : window->findChildren<QMenu*>())
            CollectMenu(menu, WhereOf(menu), texts);
    }
    return texts;
}

// The face that draws Ch in Font once Qt's fallback has had its say; empty
// when no installed face has a glyph for it.
QString FaceDrawing(QChar ch, const QFont& font)
{
    QTextLayout layout(QString(ch), font);
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    for (const QGlyphRun& run : layout.glyphRuns())
        for (quint32 glyph : run.glyphIndexes())
            if (glyph != 0)
                return run.rawFont().familyName();
    return {};
}

TEST_F(WindowTextsTest, EveryCharacterOfTheWindowsHasAGlyphInAnInstalledFont)
{
    AddFiles({"mpeg4_mp3.avi"});
    const std::vector<TShownText> texts = ShownTexts(Windows());
    ASSERT_GT(texts.size(), 100u);
    // The catalogue's names and descriptions show in the profile menu and bar.
    std::vector<TShownText> all = texts;
    for (const TFormat& profile : Profiles)
        for (const std::string& text : {profile.Name, profile.Description})
            all.push_back({"profile " + QString::fromStdString(profile.Name), QString::fromStdString(text),
                           form->font()});
    std::set<std::pair<QString, QString>> checked;  // character, font
    bool sawColon = false;
    for (const TShownText& shown : all)
        for (QChar ch : shown.Text) {
            if (ch.isSpace() || ch.category() == QChar::Other_Control || ch == '&')
                continue;
            sawColon = sawColon || ch.unicode() == 0xFF1A;
            if (!checked.insert({QString(ch), shown.Font.key()}).second)
                continue;
            EXPECT_FALSE(FaceDrawing(ch, shown.Font).isEmpty())
                << shown.Where.toStdString() << ": U+" << QString::number(ch.unicode(), 16).toUpper().toStdString()
                << " of \"" << shown.Text.toStdString() << "\" in " << shown.Font.family().toStdString();
        }
    // The effect dialog's value labels end in the full-width colon.
    EXPECT_TRUE(sawColon);
}

// Whether Text fits in Button's text area at its font (a check box or radio
// button: beside its indicator).
bool ButtonTextFits(QAbstractButton* button, int& need, int& room)
{
    const QFontMetrics metrics(button->font());
    QString text = button->text();
    text.remove(QRegularExpression("&(?!&)"));
    need = metrics.horizontalAdvance(text);
    if (auto* push = qobject_cast<QPushButton*>(button)) {
        QStyleOptionButton option;
        option.initFrom(push);
        option.text = push->text();
        option.icon = push->icon();
        option.iconSize = push->iconSize();
        room = push->style()->subElementRect(QStyle::SE_PushButtonContents, &option, push).width();
        if (!push->icon().isNull())
            room -= push->iconSize().width() + 4;
        return need <= room;
    }
    QStyleOptionButton option;
    option.initFrom(button);
    option.text = button->text();
    const bool radio = qobject_cast<QRadioButton*>(button) != nullptr;
    room = button->style()
               ->subElementRect(radio ? QStyle::SE_RadioButtonContents : QStyle::SE_CheckBoxContents, &option, button)
               .width();
    return need <= room;
}

// Whether Window shows W: what it hides by design has no caption to read; the
// pages of a page control count as shown.
bool ShownBy(const QWidget* window, const QWidget* w)
{
    for (const QWidget* p = w; p && p != window; p = p->parentWidget())
        if (p->isHidden() && !qobject_cast<const QStackedWidget*>(p->parentWidget()))
            return false;
    return true;
}

TEST_F(WindowTextsTest, EveryCaptionOfEveryWindowIsWhole)
{
    AddFiles({"mpeg4_mp3.avi"});
    int checkedCaptions = 0;
    for (QWidget* window : Windows()) {
        window->ensurePolished();
        for (QWidget* w : window->findChildren<QWidget*>()) {
            if (!ShownBy(window, w))
                continue;
            w->ensurePolished();
            const QString where = WhereOf(w);
            if (auto* button = qobject_cast<QAbstractButton*>(w)) {
                if (button->text().isEmpty() || qobject_cast<QTabBar*>(w->parentWidget()))
                    continue;
                int need = 0, room = 0;
                EXPECT_TRUE(ButtonTextFits(button, need, room))
                    << where.toStdString() << " \"" << button->text().toStdString() << "\" needs " << need
                    << " pixels, has " << room;
                ++checkedCaptions;
            } else if (auto* label = qobject_cast<QLabel*>(w)) {
                if (label->text().isEmpty() || label->textFormat() == Qt::RichText ||
                    label->text().contains('<'))
                    continue;
                if (label->wordWrap()) {
                    EXPECT_LE(label->heightForWidth(label->width()), label->height())
                        << where.toStdString() << " \"" << label->text().toStdString() << "\"";
                } else {
                    // The ink, from where a left-aligned text starts.
                    const int ink = QFontMetrics(label->font()).tightBoundingRect(label->text()).right() + 1;
                    EXPECT_LE(ink + label->margin() + std::max(0, label->indent()), label->contentsRect().width())
                        << where.toStdString() << " \"" << label->text().toStdString() << "\"";
                }
                ++checkedCaptions;
            }
        }
    }
    EXPECT_GT(checkedCaptions, 50);
}

// Whether anything but white lies in the columns From to To of Canvas.
bool InkInColumns(const QImage& canvas, int from, int to)
{
    for (int x = std::max(0, from); x <= to && x < canvas.width(); ++x)
        for (int y = 0; y < canvas.height(); ++y)
            if (canvas.pixel(x, y) != qRgb(255, 255, 255))
                return true;
    return false;
}

TEST_F(WindowTextsTest, TheProfileMenusCaptionsStandClearOfTheirArrowsAndEdges)
{
    AddFiles({"mpeg4_mp3.avi"});
    std::vector<QMenu*> menus{form->PROMenu};
    for (QAction* category : form->PROMenu->actions())
        if (category->menu())
            menus.push_back(category->menu());
    for (QMenu* menu : menus) {
        menu->ensurePolished();
        menu->adjustSize();
        for (QAction* item : menu->actions()) {
            SCOPED_TRACE(item->text().toStdString());
            const QRect r = menu->actionGeometry(item);
            ASSERT_GT(r.width(), 0);
            // Drawn on a canvas wider than the item: what the item cannot hold shows past its right edge.
            QImage canvas(r.width() + 200, r.height(), QImage::Format_RGB32);
            canvas.fill(Qt::white);
            {
                QPainter p(&canvas);
                form->MYDrawItem(item, p, QRect(0, 0, r.width(), r.height()), false);
            }
            if (item->menu()) {
                // The arrow is the only ink of the last 12 columns; a gap stands before it.
                const int arrowLeft = r.width() - 11;
                EXPECT_FALSE(InkInColumns(canvas, arrowLeft - 5, arrowLeft - 2)) << "caption runs into the arrow";
                EXPECT_TRUE(InkInColumns(canvas, arrowLeft, r.width() - 1));
            } else {
                // The caption row (the first 17 rows) ends short of the item's margin,
                // where a caption cut off would run up to.
                const QImage captionRow = canvas.copy(0, 0, canvas.width(), 17);
                EXPECT_FALSE(InkInColumns(captionRow, r.width() - 8, canvas.width() - 1)) << "caption cut";
            }
            EXPECT_FALSE(InkInColumns(canvas, r.width(), canvas.width() - 1));
        }
    }
}

}  // namespace
}  // namespace tessaro::test
