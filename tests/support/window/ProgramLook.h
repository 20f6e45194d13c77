// The program's style and style sheet for one test, put back after it.
#pragma once

#include <QApplication>
#include <QString>
#include <QStyle>
#include <QStyleFactory>

#include "platform/ui/Skin.h"

namespace tessaro::test {

class TProgramLook {
public:
    TProgramLook() : style_(qApp->style()->name()), sheet_(qApp->styleSheet()) { ApplySkin(*qApp); }
    ~TProgramLook()
    {
        qApp->setStyleSheet(sheet_);
        qApp->setStyle(QStyleFactory::create(style_));
    }
    TProgramLook(const TProgramLook&) = delete;
    TProgramLook& operator=(const TProgramLook&) = delete;

private:
    QString style_, sheet_;
};

}  // namespace tessaro::test
