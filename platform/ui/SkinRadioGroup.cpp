/*
 * Keeps a QButtonGroup of radio buttons whose ids are their positions and mirrors the checked id
 * in index_. The idToggled handler is where a newly checked id is recorded and OnClick raised, so
 * SetItemIndex only checks a button and lets that handler finish, except for -1, which it records
 * itself.
 */
#include "platform/ui/SkinRadioGroup.h"

#include <QRadioButton>

#include <algorithm>

#include "platform/ui/Application.h"

namespace tessaro {

TSkinRadioGroup::TSkinRadioGroup(const QString& name, const QString& caption, QWidget* parent)
    : QGroupBox(caption, parent), buttons_(new QButtonGroup(this))
{
    setObjectName(name);
    // A switch emits one toggle off and one on; only the on toggle of a new id is recorded, so
    // checking the current item again raises nothing.
    connect(buttons_, &QButtonGroup::idToggled, this, [this](int id, bool checked) {
        if (!checked || id == index_)
            return;
        index_ = id;
        CallHandler(OnClick, this);
    });
}

void TSkinRadioGroup::SetItems(const QStringList& items)
{
    const int left = 10, top = 20, height = 20;
    // Split evenly after a 10-pixel margin on each side: a group 200 wide with 3 items gives
    // buttons 60 wide at x 10, 70 and 130.
    const int width = items.isEmpty() ? 0 : (this->width() - 2 * left) / items.size();
    for (int i = 0; i < items.size(); ++i) {
        auto* button = new QRadioButton(items[i], this);
        button->setGeometry(left + i * width, top, width, height);
        buttons_->addButton(button, i);
    }
}

int TSkinRadioGroup::Count() const
{
    return static_cast<int>(buttons_->buttons().size());
}

QAbstractButton* TSkinRadioGroup::Button(int index) const
{
    return buttons_->button(index);
}

void TSkinRadioGroup::SetItemIndex(int index)
{
    // As the VCL group: out of range is clamped; -1 checks nothing and clicks nothing.
    index = std::clamp(index, -1, Count() - 1);
    if (index == index_)
        return;
    if (index >= 0) {
        // Checking raises idToggled, which sets index_ and runs OnClick.
        buttons_->button(index)->setChecked(true);
        return;
    }
    // Leaving no item checked needs the group's exclusivity off for a moment.
    buttons_->setExclusive(false);
    // This unchecking raises idToggled with false, which the handler ignores.
    buttons_->button(index_)->setChecked(false);
    buttons_->setExclusive(true);
    index_ = -1;
}

}  // namespace tessaro
