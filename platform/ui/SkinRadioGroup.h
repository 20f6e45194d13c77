// A captioned group of radio buttons with the VCL radio group's behaviour:
// one item index (-1: none; out of range is clamped), and a click handler
// that runs only when an item becomes checked, whether the user or the code
// checked it.
#pragma once

#include <QButtonGroup>
#include <QGroupBox>
#include <QStringList>

#include "platform/ui/SkinControls.h"

namespace tessaro {

class TSkinRadioGroup : public QGroupBox {
public:
    TSkinRadioGroup(const QString& name, const QString& caption, QWidget* parent);

    // The items in one row, evenly spread over the group's width.
    void SetItems(const QStringList& items);
    int Count() const;
    int ItemIndex() const { return index_; }
    void SetItemIndex(int index);
    QAbstractButton* Button(int index) const;

    TNotifyEvent OnClick;

private:
    QButtonGroup* buttons_;
    int index_ = -1;
};

}  // namespace tessaro
