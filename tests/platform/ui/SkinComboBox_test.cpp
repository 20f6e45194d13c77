// A combo that fits its items: the closed combo's current item whole in a
// type at most a point under its own, else elided with a tooltip; the open
// list as wide as its widest item.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QSignalBlocker>
#include <QStringListModel>
#include <QStyleOptionComboBox>

#include <functional>

#include "platform/ui/SkinControls.h"

namespace tessaro {
namespace {

const QString kLong = "Keep original volume";

class SkinComboBoxTest : public ::testing::Test {
protected:
    SkinComboBoxTest()
    {
        window.resize(600, 100);
        combo->setGeometry(0, 0, 148, 22);
        combo->addItems({kLong, "255", "0"});
        combo->FitItems();
        window.show();
    }

    // The width of the field the closed combo shows its item in.
    int Field() const
    {
        QStyleOptionComboBox option;
        option.initFrom(combo);
        option.subControls = QStyle::SC_All;
        return combo->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, combo).width();
    }
    // The combo as wide as its field needs for Pixels of text.
    void FieldFor(int pixels) { combo->resize(combo->width() - Field() + pixels + 2, combo->height()); }

    // What the closed combo shows: whole and without a tooltip, or elided with
    // the whole item as its tooltip; within its field, in a type at most a
    // point under its own.
    void ExpectShownRightly() const
    {
        const QString item = combo->currentText();
        const QString shown = combo->ShownText();
        if (shown == item) {
            EXPECT_TRUE(combo->toolTip().isEmpty()) << item.toStdString();
        } else {
            EXPECT_TRUE(shown.endsWith(QChar(0x2026)) && item.startsWith(shown.chopped(1))) << shown.toStdString();
            EXPECT_EQ(combo->toolTip(), item);
        }
        EXPECT_LE(QFontMetrics(combo->ShownFont()).horizontalAdvance(shown), Field()) << shown.toStdString();
        EXPECT_GE(combo->ShownFont().pointSizeF(), combo->font().pointSizeF() - 1);
    }

    QWidget window;
    TSkinComboBox* combo = new TSkinComboBox("Combo", &window);
};

TEST_F(SkinComboBoxTest, TheClosedComboShowsItsItemWholeInAReadableTypeElseElidedWithATooltip)
{
    const QFont own = combo->font();
    QFont smaller = own;
    smaller.setPointSizeF(own.pointSizeF() - 1);
    const int ownNeed = QFontMetrics(own).horizontalAdvance(kLong);
    const int smallerNeed = QFontMetrics(smaller).horizontalAdvance(kLong);
    ASSERT_LT(smallerNeed, ownNeed);
    struct Case {
        const char* what;
        int field;
        bool whole, inOwnType;
    };
    const Case cases[] = {{"room for the own type", ownNeed, true, true},
                          {"room for a point under it", smallerNeed, true, false},
                          {"room for a third of it", ownNeed / 3, false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FieldFor(c.field);
        EXPECT_EQ(combo->ShownText() == kLong, c.whole) << combo->ShownText().toStdString();
        EXPECT_EQ(combo->ShownFont() == own, c.inOwnType);
        ExpectShownRightly();
    }
}

TEST_F(SkinComboBoxTest, TheClosedComboFollowsItsCurrentItemAndItemsAtRunTime)
{
    FieldFor(QFontMetrics(combo->font()).horizontalAdvance(kLong) / 3);
    ASSERT_EQ(combo->toolTip(), kLong);
    const std::function<void()> changes[] = {
        [&] { combo->setCurrentIndex(1); },
        [&] { combo->setItemText(1, "A much longer item than the field has room for"); },
        [&] { combo->setCurrentIndex(-1); },
        [&] {
            combo->clear();
            combo->addItems({"0", kLong});
        },
        [&] { combo->setCurrentIndex(1); },
        [&] { combo->resize(600, combo->height()); },
    };
    const char* const expected[] = {"", "A much longer item than the field has room for", "", "", "Keep original volume",
                                    ""};
    for (size_t i = 0; i < std::size(changes); ++i) {
        SCOPED_TRACE(i);
        changes[i]();
        EXPECT_EQ(combo->toolTip(), expected[i]);
        ExpectShownRightly();
    }
}

// The panel is filled from a task with the combos' signals blocked: the
// closed combo shows the item it has now all the same, painted and with the
// tooltip of a combo that was given that item openly.
TEST_F(SkinComboBoxTest, AChangeWhileItsSignalsAreBlockedShowsOnTheClosedCombo)
{
    const QString longer = "A much longer item than the field has room for";
    FieldFor(QFontMetrics(combo->font()).horizontalAdvance(kLong) / 3);
    ASSERT_EQ(combo->toolTip(), kLong);
    TSkinComboBox reference("Reference", &window);
    reference.setGeometry(0, 30, combo->width(), combo->height());
    reference.FitItems();
    reference.show();
    auto* other = new QStringListModel({"0", longer}, combo);
    struct Case {
        const char* what;
        std::function<void()> change;
        QString item;
    };
    const Case cases[] = {
        {"another item", [&] { combo->setCurrentIndex(1); }, "255"},
        {"the item's text", [&] { combo->setItemText(1, longer); }, longer},
        {"the items refilled",
         [&] {
             combo->clear();
             combo->addItems({kLong, "0"});
         },
         kLong},
        {"no item", [&] { combo->setCurrentIndex(-1); }, ""},
        {"another model",
         [&] {
             combo->setModel(other);
             combo->setCurrentIndex(1);
         },
         longer},
        {"the model's data", [&] { other->setData(other->index(1), "0"); }, "0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        {
            QSignalBlocker block(combo);
            c.change();
        }
        ASSERT_EQ(combo->currentText().toStdString(), c.item.toStdString());
        reference.clear();
        if (!c.item.isEmpty())
            reference.addItem(c.item);
        const QImage painted = combo->grab().toImage();
        EXPECT_TRUE(painted == reference.grab().toImage());
        EXPECT_EQ(combo->ShownText().toStdString(), reference.ShownText().toStdString());
        EXPECT_EQ(combo->toolTip().toStdString(), reference.toolTip().toStdString());
        ExpectShownRightly();
    }
}

TEST_F(SkinComboBoxTest, TheOpenListIsAsWideAsItsWidestItem)
{
    QAbstractItemView* list = combo->view();
    auto expectWhole = [&] {
        combo->showPopup();
        for (int i = 0; i < combo->count(); ++i)
            EXPECT_GE(list->viewport()->width(), list->sizeHintForIndex(list->model()->index(i, 0)).width())
                << combo->itemText(i).toStdString();
        combo->hidePopup();
    };
    combo->resize(60, combo->height());
    expectWhole();
    // More items than the list shows at once, one of them longer again.
    for (int i = 0; i < combo->maxVisibleItems(); ++i)
        combo->addItem(QString::number(i));
    combo->addItem(kLong + " and a little more");
    expectWhole();
}

TEST_F(SkinComboBoxTest, AnItemThatFitsIsPaintedAsByAPlainCombo)
{
    QComboBox plain(&window);
    plain.setGeometry(0, 30, combo->width(), combo->height());
    plain.addItems({"255"});
    combo->setCurrentIndex(1);
    plain.show();
    EXPECT_TRUE(combo->grab().toImage() == plain.grab().toImage());
}

}  // namespace
}  // namespace tessaro
