/*
 * Tests the profile commands: reading the product catalogue format.dat at startup, and saving a
 * task's settings as a user profile through the Form_SavePro prompt. Each test writes files into
 * the fixture's profile folder, reads the catalogue, then drives the prompt through a TUiScript
 * that answers modal forms and records messages. A failed catalogue read ends the program with a
 * warning, which TearDown resets so later tests start unterminated. Saving writes Save_N sections
 * into User.ini and hands the rebuilt user menu items to a callback.
 */
#include "app/profiles/ProfileCommands.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>

#include "rules/profiles/Profiles.h"
#include "support/ProfileTestSupport.h"
#include "forms/Form_SavePro.h"
#include "platform/core/IniFile.h"
#include "platform/ui/Application.h"
#include "platform/core/ProgramFolder.h"
#include "platform/ui/UiScript.h"
#include "support/CoveringWindow.h"

namespace tessaro {
namespace {

using test::CatalogueText;
using test::SampleProduct;

class ProfileCommandsTest : public test::ProfileFolderTest {
protected:
    ProfileCommandsTest() : test::ProfileFolderTest(true) {}

    void TearDown() override
    {
        // A failed startup read leaves the application marked terminated; it is reset before the
        // base teardown so the next test does not begin that way.
        ResetApplicationTerminated();
        test::ProfileFolderTest::TearDown();
    }

    // Uses the first catalogue profile's name, so it may only be called after
    // ReadProfilesAtStartup; its 29.97 frame rate reappears as Frame_Rate=29.97 in User.ini.
    TTree Task() const
    {
        TTree t;
        t.ProfileIndex = 0;
        t.ProfileName = Profiles[0].Name;
        t.Width = 640;
        t.Height = 480;
        t.FrameRate = 29.97;
        return t;
    }

    // One script per test: ExpectMessage queues the answers that PendingMessages counts down, and
    // OnModal answers the named form when it opens.
    TUiScript script;
};

TEST_F(ProfileCommandsTest, AMissingDamagedOrEmptyCatalogueEndsTheProgramWithTheWarning)
{
    const std::string good = CatalogueText({SampleProduct(1, 1, "a")});
    // Three unusable catalogues: a missing file, one cut in half, and a Product element with
    // nothing in it.
    const std::string cases[] = {
        "",  // no file
        good.substr(0, good.size() / 2),
        "<Product>\n</Product>\n",
    };
    bool first = true;
    for (const std::string& text : cases) {
        // The first case writes nothing, so format.dat is absent for it.
        if (!first)
            WriteFile("format.dat", text);
        first = false;
        script.ExpectMessage(kRequiredFilesMissingText, mrOk, TMsgKind::mtWarning);
        EXPECT_FALSE(ReadProfilesAtStartup());
        EXPECT_EQ(script.PendingMessages(), 0u);
        EXPECT_TRUE(ApplicationTerminated());
        EXPECT_TRUE(Profiles.empty());
        // Reset on every round so each case's termination is its own.
        ResetApplicationTerminated();
    }
}

TEST_F(ProfileCommandsTest, AGoodCatalogueIsReadWithoutAWord)
{
    WriteFile("format.dat", CatalogueText({SampleProduct(1, 1, "a"), SampleProduct(2, 2, "b")}));
    EXPECT_TRUE(ReadProfilesAtStartup());
    // Two products give built-in profiles 0 and 1, so the last built-in index is 1.
    EXPECT_EQ(LastBuiltinProfile, 1);
    EXPECT_TRUE(script.Messages().empty());
    EXPECT_FALSE(ApplicationTerminated());
}

TEST_F(ProfileCommandsTest, ThePromptProposesTheProfileNameAndSavesTheEnteredOne)
{
    WriteFile("format.dat", CatalogueText({SampleProduct(1, 1, "Phone MP4")}));
    ASSERT_TRUE(ReadProfilesAtStartup());
    TForm_SavePro prompt;
    std::string proposed;
    // The handler reads the proposed name, types a new one and presses OK itself; it returns
    // mrNone, so the outcome comes from the button it clicked.
    script.OnModal("Form_SavePro", [&](TForm& form) {
        auto& f = static_cast<TForm_SavePro&>(form);
        proposed = f.Edit1->text().toStdString();
        f.Edit1->setText("My phone");
        f.Button_OK->click();
        return mrNone;
    });
    std::vector<TUserProfileItem> menu;
    TTree task = Task();
    ASSERT_TRUE(SaveProfileAs(&task, prompt, [&](const auto& items) { menu = items; }));
    EXPECT_EQ(proposed, "Phone MP4");
    TIniFile ini(PathOf("User.ini"));
    EXPECT_EQ(ini.ReadString("Save_1", "Name", ""), "My phone");
    EXPECT_EQ(ini.ReadInteger("Save_1", "categoryid", -1), 13);
    EXPECT_NE(ReadFile("User.ini").find("Frame_Rate=29.97"), std::string::npos);
    ASSERT_EQ(menu.size(), 1u);
    // The saved profile follows the single built-in profile, so its index is 1.
    EXPECT_EQ(menu[0].ProfileIndex, 1);
}

// Typed as a person types: into the focused control of the active prompt,
// the buttons pressed with the mouse (which gives them the focus).
TEST_F(ProfileCommandsTest, EveryOpeningOfThePromptReplacesTheSuggestedNameWithWhatIsTyped)
{
    WriteFile("format.dat", CatalogueText({SampleProduct(1, 1, "Phone MP4")}));
    ASSERT_TRUE(ReadProfilesAtStartup());
    TForm_SavePro prompt;
    // The third opening is cancelled, so three names are saved; each save takes Save_1 and pushes
    // earlier ones down, ending with Save_1 MyProf05, Save_2 MyProf04 and Save_3 MyProf02.
    const struct {
        const char* typed;
        bool ok;
    } openings[] = {{"MyProf02", true}, {"MyProf03", false}, {"MyProf04", true}, {"MyProf05", true}};
    // The window the command runs from, active before each opening.
    QWidget owner;
    owner.resize(200, 100);
    owner.show();
    TTree task = Task();
    for (const auto& o : openings) {
        SCOPED_TRACE(o.typed);
        // Each opening starts from an active owner window, so the prompt must take the focus anew
        // every time.
        owner.activateWindow();
        EXPECT_TRUE(test::WaitUntilActive(owner));
        script.OnModal("Form_SavePro", [&](TForm& form) {
            auto& f = static_cast<TForm_SavePro&>(form);
            EXPECT_TRUE(test::WaitUntilActive(f));
            QWidget* focus = QApplication::focusWidget();
            EXPECT_EQ(focus, f.Edit1);
            // The proposed name starts fully selected, so the typed keys replace it rather than
            // add to it.
            EXPECT_EQ(f.Edit1->selectedText(), f.Edit1->text());
            if (focus)
                QTest::keyClicks(focus, o.typed);
            QTest::mouseClick(o.ok ? f.Button_OK : f.bsSkinButton2, Qt::LeftButton);
            return mrNone;
        });
        EXPECT_EQ(SaveProfileAs(&task, prompt, {}), o.ok);
        if (o.ok)
            EXPECT_EQ(TIniFile(PathOf("User.ini")).ReadString("Save_1", "Name", ""), o.typed);
    }
    EXPECT_EQ(TIniFile(PathOf("User.ini")).ReadString("Save_2", "Name", ""), "MyProf04");
    EXPECT_EQ(TIniFile(PathOf("User.ini")).ReadString("Save_3", "Name", ""), "MyProf02");
}

TEST_F(ProfileCommandsTest, CancelOnThePromptLeavesUserIniUntouched)
{
    WriteFile("format.dat", CatalogueText({SampleProduct(1, 1, "Phone MP4")}));
    // A prior user profile that a cancel must leave unchanged byte for byte.
    WriteFile("User.ini", "[Save_1]\nIndex=0\nName=old\n");
    ASSERT_TRUE(ReadProfilesAtStartup());
    TForm_SavePro prompt;
    script.OnModal("Form_SavePro", [](TForm& form) {
        auto& f = static_cast<TForm_SavePro&>(form);
        f.Edit1->setText("never stored");
        f.bsSkinButton2->click();
        return mrNone;
    });
    bool rebuilt = false;
    TTree task = Task();
    EXPECT_FALSE(SaveProfileAs(&task, prompt, [&](const auto&) { rebuilt = true; }));
    EXPECT_EQ(ReadFile("User.ini"), "[Save_1]\nIndex=0\nName=old\n");
    EXPECT_FALSE(rebuilt);
    // Two profiles: the one built-in and the user profile already in User.ini; the cancelled name
    // adds none.
    EXPECT_EQ(Profiles.size(), 2u);
}

TEST_F(ProfileCommandsTest, NothingSelectedOrNoProfileShowsNoPrompt)
{
    WriteFile("format.dat", CatalogueText({SampleProduct(1, 1, "a")}));
    ASSERT_TRUE(ReadProfilesAtStartup());
    TForm_SavePro prompt;
    TTree task = Task();
    // -1 stands for a task with no profile chosen; the null task below stands for nothing
    // selected.
    task.ProfileIndex = -1;
    EXPECT_FALSE(SaveProfileAs(&task, prompt, {}));
    EXPECT_FALSE(SaveProfileAs(nullptr, prompt, {}));
    // Neither case may open the prompt, checked through the modal forms the script recorded.
    EXPECT_TRUE(script.ModalForms().empty());
}

}  // namespace
}  // namespace tessaro
