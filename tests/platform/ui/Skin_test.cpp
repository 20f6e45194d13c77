// The skin as a person sees it: the focused control shows its focus, a
// disabled control looks disabled, spin edits show their arrows.
#include "platform/ui/Skin.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QStyleOptionSpinBox>
#include <QTest>

#include <functional>
#include <string>
#include <vector>

#include "platform/ui/SkinControls.h"
#include "platform/ui/SkinLabel.h"

namespace tessaro {
namespace {

// Fixture: a window styled with the skin's sheet, plus an edit called elsewhere that each test can
// hand focus to, so a control under test can be pictured truly unfocused.
class SkinTest : public ::testing::Test {
protected:
    SkinTest()
    {
        // The sheet is set on the window before any child exists, so every control later made on
        // it takes the skin.
        window.setStyleSheet(SkinStyleSheet());
        window.resize(300, 200);
        // Placed at y 170, below the 10..34 band that the tested controls use, so it never shows
        // in their pictures; the window owns it.
        elsewhere = new TSkinEdit("elsewhere", &window);
        elsewhere->setGeometry(10, 170, 80, 22);
    }
    void Show()
    {
        window.show();
        // Focus only lands inside an active window; without this wait, setFocus may leave hasFocus
        // false and the pictures would not differ.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    }
    // grab paints just this widget's own rectangle, so two pictures compare only that control.
    static QImage Picture(QWidget* w) { return w->grab().toImage(); }

    QWidget window;
    QWidget* elsewhere;
};

// name goes to SCOPED_TRACE so a failure names the control; make builds one as a child of the
// given parent.
struct TControl {
    const char* name;
    std::function<QWidget*(QWidget*)> make;
};

const std::vector<TControl>& Controls()
{
    // Built once, in a fixed order: the focus test matches its made widgets to these entries by
    // index.
    static const std::vector<TControl> controls = {
        {"combo",
         [](QWidget* p) {
             auto* c = new TSkinComboBox("combo", p);
             c->addItems({"Every Week", "Every Month"});
             return c;
         }},
        {"fitted combo",
         [](QWidget* p) {
             auto* c = new TSkinComboBox("fitted", p);
             c->addItems({"128 kbps", "64 kbps"});
             c->FitItems();
             return c;
         }},
        {"edit", [](QWidget* p) { return new TSkinEdit("edit", p); }},
        {"read-only edit",
         [](QWidget* p) {
             auto* e = new TSkinEdit("readonly", p);
             e->setText("/a/folder/Complete.wav");
             e->setReadOnly(true);
             return e;
         }},
        {"spin edit",
         [](QWidget* p) {
             auto* s = new TSkinSpinEdit("spin", p);
             s->setRange(0, 100);
             s->setValue(5);
             return s;
         }},
        {"button", [](QWidget* p) { return new TSkinButton("button", "Zero", p); }},
    };
    return controls;
}

// All controls are made and hidden before Show, so the window becomes active once; then each is
// shown alone at the same place.
TEST_F(SkinTest, AFocusedControlShowsItsFocus)
{
    std::vector<QWidget*> made;
    for (const TControl& c : Controls()) {
        made.push_back(c.make(&window));
        made.back()->setGeometry(10, 10, 120, 24);
        made.back()->hide();
    }
    Show();
    for (size_t i = 0; i < made.size(); ++i) {
        SCOPED_TRACE(Controls()[i].name);
        QWidget* w = made[i];
        w->show();
        // Focus is moved away first, because showing w may already have given it focus.
        elsewhere->setFocus();
        const QImage unfocused = Picture(w);
        w->setFocus();
        // ASSERT, not EXPECT: without focus the comparison below would prove nothing.
        ASSERT_TRUE(w->hasFocus());
        EXPECT_NE(Picture(w), unfocused);
        // Hidden again so the next control, at the same geometry, is pictured alone.
        w->hide();
    }
}

TEST_F(SkinTest, ADisabledControlLooksDisabled)
{
    // A copy, extended with controls that never take focus but still have a disabled look.
    std::vector<TControl> controls = Controls();
    controls.push_back({"label", [](QWidget* p) { return new TSkinLabel("label", "Mode:", p); }});
    controls.push_back({"check box", [](QWidget* p) { return new TSkinCheckBox("check", "Play sound", p); }});
    controls.push_back({"radio button", [](QWidget* p) { return new TSkinRadioButton("radio", "Speed", p); }});
    controls.push_back({"slider", [](QWidget* p) { return new TSkinSlider("slider", p); }});
    Show();
    for (const TControl& c : controls) {
        SCOPED_TRACE(c.name);
        QWidget* w = c.make(&window);
        w->setGeometry(10, 10, 120, 24);
        w->show();
        const QImage enabled = Picture(w);
        w->setEnabled(false);
        EXPECT_NE(Picture(w), enabled);
        // Deleted so the next control, at the same rectangle, is pictured alone.
        delete w;
    }
}

// The rows of a rectangle that hold dark pixels, as the first and last
// column of each row's dark run (relative to the rectangle's centre).
struct TRun {
    double left, right;
};
// Rows without a dark pixel are skipped, so front() is the topmost dark row. Example: r.left 5,
// width 10 gives centre 9.5; a run over columns 8..11 becomes {-1.5, 1.5}.
std::vector<TRun> DarkRuns(const QImage& image, const QRect& r)
{
    std::vector<TRun> runs;
    const double centre = r.left() + (r.width() - 1) / 2.0;
    for (int y = r.top(); y <= r.bottom(); ++y) {
        int first = -1, last = -1;
        for (int x = r.left(); x <= r.right(); ++x) {
            // Gray below 128 counts as dark; light gaps inside a row still fall within one run
            // from first to last.
            if (qGray(image.pixel(x, y)) < 128) {
                if (first < 0)
                    first = x;
                last = x;
            }
        }
        if (first >= 0)
            runs.push_back({first - centre, last - centre});
    }
    return runs;
}

// The up button holds a triangle pointing up, the down button one pointing
// down, each in the middle of its button.
TEST_F(SkinTest, ASpinEditShowsItsArrows)
{
    auto* spin = new TSkinSpinEdit("spin", &window);
    spin->setGeometry(10, 10, 70, 22);
    spin->setRange(0, 100);
    spin->setValue(50);
    Show();
    const QImage picture = Picture(spin);
    // The option is filled the way the spin box fills it for painting, so subControlRect returns
    // the rectangles the arrows were drawn in.
    QStyleOptionSpinBox option;
    option.initFrom(spin);
    option.subControls = QStyle::SC_All;
    option.buttonSymbols = spin->buttonSymbols();
    option.frame = true;
    for (const bool up : {true, false}) {
        SCOPED_TRACE(up ? "up" : "down");
        const QRect button = spin->style()->subControlRect(QStyle::CC_SpinBox, &option,
                                                           up ? QStyle::SC_SpinBoxUp : QStyle::SC_SpinBoxDown, spin);
        ASSERT_FALSE(button.isEmpty());
        // Shrunk by one pixel on each side to keep the button's border out of the runs.
        const std::vector<TRun> runs = DarkRuns(picture, button.adjusted(1, 1, -1, -1));
        ASSERT_GE(runs.size(), 2u);
        // For the up arrow the tip is the top dark row and the base the bottom one; for down it is
        // the reverse.
        const TRun& tip = up ? runs.front() : runs.back();
        const TRun& base = up ? runs.back() : runs.front();
        EXPECT_LT(tip.right - tip.left, base.right - base.left);
        // right - left of at least 3 means the base spans at least four pixels.
        EXPECT_GE(base.right - base.left, 3);
        // Each row is symmetric about the button's centre within a pixel, so the arrow sits in the
        // middle.
        for (const TRun& run : runs)
            EXPECT_NEAR(run.left, -run.right, 1.0);
    }
}

}  // namespace
}  // namespace tessaro
