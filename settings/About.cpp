// The about box's links.
#include "forms/Form_About.h"
#include "platform/ui/ShellService.h"

namespace tessaro {

// The label's text is the address; the second label's text is opened as it is.
void TForm_About::Label1Click(QObject*) { ShellOpen("mailto:" + Label1->text().toStdString()); }

void TForm_About::Label2Click(QObject*) { ShellOpen(Label2->text().toStdString()); }

void TForm_About::Label1MouseEnter(QObject* sender)
{
    // Senders that are not skin labels are ignored.
    if (auto* label = dynamic_cast<TSkinLabel*>(sender))
        label->SetFontColor(kLinkHoverColor);
}

void TForm_About::Label1MouseLeave(QObject* sender)
{
    if (auto* label = dynamic_cast<TSkinLabel*>(sender))
        label->SetFontColor(kLinkColor);
}

std::string TForm_About::Version() const { return ver->text().toStdString(); }

// "4" when the about form does not exist.
std::string CurrentVersionText() { return Form_About ? Form_About->Version() : "4"; }

}  // namespace tessaro
