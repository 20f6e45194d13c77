// The about box: the program's version, whose caption the update check reads
// as the current version, and links to the maker's support mail and home page.
#pragma once

#include <QColor>

#include <string>

#include "platform/ui/Form.h"
#include "platform/ui/SkinControls.h"
#include "platform/ui/SkinLabel.h"

namespace tessaro {

inline const QColor kLinkColor(115, 137, 202);
inline const QColor kLinkHoverColor(185, 207, 252);

class TForm_About : public TForm {
public:
    explicit TForm_About(QWidget* parent = nullptr);

    TSkinLabel* Label4;  // "Version"
    TSkinLabel* ver;     // "4"
    TSkinLabel* Label1;  // the support mail address
    TSkinLabel* Label2;  // the home page
    TSkinButton* Button_OK;

    void Label1Click(QObject* sender);
    void Label2Click(QObject* sender);
    void Label1MouseEnter(QObject* sender);
    void Label1MouseLeave(QObject* sender);

    // The version the box shows.
    std::string Version() const;

private:
    void CreateComponents();
};

// Created at start-up with the other forms; lives until the program ends.
extern TForm_About* Form_About;

// The version the update check compares with: the about box's, "4" without it.
std::string CurrentVersionText();

}  // namespace tessaro
