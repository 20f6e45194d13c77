// The main window built headless as the program builds it: the real probe
// and player, the shipped catalogue, every other form of the start-up beside
// it; helpers to read the task list and the profile menu.
#pragma once

#include <QAction>
#include <QCoreApplication>
#include <QMenu>

#include <filesystem>
#include <string>
#include <unistd.h>

#include "rules/profiles/Profiles.h"
#include "rules/tasks/TaskGlobals.h"
#include "platform/core/ProgramFolder.h"
#include "support/TestMedia.h"
#include "support/window/WindowTest.h"

namespace tessaro::test {

class MainWindowTest : public WindowTest {
protected:
    MainWindowTest() : WindowTest("main_window") {}

    std::string SetupIni() const { return Folder() + "Setup.ini"; }

    std::string Column(TTaskNode* node, int column) const { return node->text(column).toStdString(); }

    // A profile item by its path in the menu: category caption, profile caption.
    QAction* ProfileItem(const QString& category, const QString& profile) const
    {
        for (QAction* c : form->PROMenu->actions())
            if (c->text() == category && c->menu())
                for (QAction* p : c->menu()->actions())
                    if (p->text() == profile)
                        return p;
        return nullptr;
    }
    QMenu* Category(const QString& caption) const
    {
        for (QAction* c : form->PROMenu->actions())
            if (c->text() == caption)
                return c->menu();
        return nullptr;
    }
    int32_t ProfileIndexOf(const QAction* item) const { return item->objectName().mid(1).toInt(); }
};

}  // namespace tessaro::test
