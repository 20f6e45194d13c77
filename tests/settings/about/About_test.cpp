/*
 * Checks the About box: its texts, the style of its two links, the hover color of one link, the
 * shell requests a click on each link makes, and OK closing a modal run. TUiScript is created
 * before the form so it records the shell requests and runs the handler given to OnModal when the
 * form is shown modally. The addresses are compared with the maker settings rather than with fixed
 * strings.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEnterEvent>
#include <QMouseEvent>

#include "forms/Form_About.h"
#include "platform/ui/UiScript.h"
#include "rules/shell/MakerSite.h"

namespace tessaro {
namespace {

// Sends a left press and release at (2, 2) inside the widget; the release reports no button still
// held.
void Click(QWidget* widget)
{
    const QPointF at(2, 2);
    QMouseEvent press(QEvent::MouseButtonPress, at, widget->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, at, widget->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &press);
    QCoreApplication::sendEvent(widget, &release);
}

TEST(AboutBox, VersionAndLinks)
{
    TUiScript script;
    TForm_About about;
    EXPECT_EQ(about.windowTitle(), "About");
    EXPECT_EQ(about.Label4->text(), "Version");
    EXPECT_EQ(about.ver->text(), "4");
    // The addresses come from the build's maker settings.
    EXPECT_EQ("MAILTO:" + about.Label1->text().toStdString(), MakerSite().SupportMail);
    EXPECT_EQ(about.Label2->text().toStdString() + "/", MakerSite().HomePage);
    for (TSkinLabel* link : {about.Label1, about.Label2}) {
        EXPECT_TRUE(link->font().underline());
        EXPECT_EQ(link->cursor().shape(), Qt::PointingHandCursor);
        EXPECT_EQ(link->FontColor(), QColor(115, 137, 202));
    }

    // The pointer over one link lights that link only.
    QEnterEvent enter(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
    QCoreApplication::sendEvent(about.Label2, &enter);
    EXPECT_EQ(about.Label2->FontColor(), QColor(185, 207, 252));
    EXPECT_EQ(about.Label1->FontColor(), QColor(115, 137, 202));
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(about.Label2, &leave);
    EXPECT_EQ(about.Label2->FontColor(), QColor(115, 137, 202));

    Click(about.Label1);
    Click(about.Label2);
    ASSERT_EQ(script.ShellRequests().size(), 2u);
    EXPECT_EQ(script.ShellRequests()[0].Action, TShellAction::saOpen);
    // The request uses lower-case "mailto:" in front of the shown address.
    EXPECT_EQ(script.ShellRequests()[0].Target, "mailto:" + about.Label1->text().toStdString());
    EXPECT_EQ(script.ShellRequests()[1].Target, about.Label2->text().toStdString());

    // The handler clicks OK and returns mrNone, so the mrOk that ShowModal returns comes from the
    // button.
    script.OnModal("Form_About", [](TForm& f) {
        static_cast<TForm_About&>(f).Button_OK->click();
        return mrNone;
    });
    EXPECT_EQ(about.ShowModal(), mrOk);
}

}  // namespace
}  // namespace tessaro
