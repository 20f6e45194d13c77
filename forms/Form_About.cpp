/*
 * Builds the about box in code: a bold title, the version caption pair, two link-styled labels and
 * an OK button. The link texts come from MakerSite and are trimmed by the two helpers below. Both
 * links share the hover handlers, while each has its own click handler. The OK button carries mrOk
 * as its modal result.
 */
#include "forms/Form_About.h"

#include <QFont>

#include "platform/ui/ModalResult.h"
#include "rules/shell/MakerSite.h"

namespace tessaro {

// Null until the box is created; other code reaches the form through this pointer.
TForm_About* Form_About = nullptr;

namespace {

// The support address without its "MAILTO:".
QString MailAddress()
{
    std::string mail = MakerSite().SupportMail;
    // Cuts at the first colon only, so "MAILTO:x" gives "x"; a string with no colon is returned
    // whole.
    const size_t colon = mail.find(':');
    return QString::fromStdString(colon == std::string::npos ? mail : mail.substr(colon + 1));
}

QString HomePageAddress()
{
    std::string page = MakerSite().HomePage;
    // Drops every trailing slash, so "x//" gives "x"; a page made only of slashes becomes empty.
    while (!page.empty() && page.back() == '/')
        page.pop_back();
    return QString::fromStdString(page);
}

}  // namespace

TForm_About::TForm_About(QWidget* parent) : TForm(parent) { CreateComponents(); }

void TForm_About::CreateComponents()
{
    setObjectName("Form_About");
    setWindowTitle("About");
    setFixedSize(360, 190);
    // A fixed dialog border: the close button only.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);

    auto* title = new TSkinLabel("Title", "Tessaro", this);
    title->setGeometry(24, 18, 312, 30);
    // The skin's style sheet sets label fonts: a sheet of its own wins over it.
    title->setStyleSheet("font-size: 16pt; font-weight: bold;");

    Label4 = new TSkinLabel("Label4", "Version", this);
    Label4->setGeometry(24, 58, 70, 20);
    ver = new TSkinLabel("ver", "4", this);
    ver->setGeometry(96, 58, 120, 20);

    Label1 = new TSkinLabel("Label1", MailAddress(), this);
    Label1->setGeometry(24, 88, 312, 20);
    Label2 = new TSkinLabel("Label2", HomePageAddress(), this);
    Label2->setGeometry(24, 112, 312, 20);
    // Both labels get the same underline, pointer cursor, colour and hover handlers; their click
    // handlers differ, so those are bound after the loop.
    for (TSkinLabel* link : {Label1, Label2}) {
        QFont underlined = link->font();
        underlined.setUnderline(true);
        link->setFont(underlined);
        link->setCursor(Qt::PointingHandCursor);
        link->SetFontColor(kLinkColor);
        link->OnMouseEnter = [this](QObject* s) { Label1MouseEnter(s); };
        link->OnMouseLeave = [this](QObject* s) { Label1MouseLeave(s); };
    }
    Label1->OnClick = [this](QObject* s) { Label1Click(s); };
    Label2->OnClick = [this](QObject* s) { Label2Click(s); };

    Button_OK = new TSkinButton("Button_OK", "OK", this);
    Button_OK->setGeometry(246, 148, 90, 26);
    Button_OK->ModalResult = mrOk;
    Button_OK->setDefault(true);
}

}  // namespace tessaro
