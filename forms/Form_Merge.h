// The "Merge" dialog's layout: the single files, the merged items and the
// members of the current item, with Merge, Split, add, remove, Move Up, Move
// Down, a rename edit over the item list, and OK and Cancel. The handlers are
// written by TForm_Merge (editing/merge/MergeDialog.h).
#pragma once

#include <QLabel>
#include <QPainter>

#include "forms/controls/ZofButton.h"
#include "platform/ui/Form.h"
#include "platform/ui/SkinControls.h"

namespace tessaro {

class TForm_MergeLayout : public TForm {
public:
    explicit TForm_MergeLayout(QWidget* parent = nullptr);

    QLabel* Label1;  // "Files:"
    QLabel* Label2;  // "Merged Items:"
    QLabel* Label3;  // "Members:"
    TSkinListBox* ListBox1;  // single files, several selected at once
    TSkinListBox* ListBox2;  // merged items
    TSkinListBox* ListBox3;  // the current item's members, in join order
    TSkinButton* button_merge;
    TSkinButton* button_split;
    TZofButton* ZofButton_1;  // add the selected files to the current item
    TZofButton* ZofButton2;   // remove the selected member from it
    TSkinButton* Button_up;    // "Move Up"
    TSkinButton* button_down;  // "Move Down"
    TSkinButton* Button_OK;      // mrOk
    TSkinButton* button_cancel;  // mrCancel
    TSkinEdit* Edit1;  // renames a merged item in place

    virtual void FormCreate(QObject* sender) {}
    virtual void FormActivate(QObject* sender) {}
    virtual void FormClose(QObject* sender) {}
    virtual void ListBox1Enter(QObject* sender) {}
    virtual void ListBox2Enter(QObject* sender) {}
    virtual void ListBox3Enter(QObject* sender) {}
    virtual void ListBox1ListBoxClick(QObject* sender) {}
    virtual void ListBox2ListBoxClick(QObject* sender) {}
    virtual void ListBox3ListBoxClick(QObject* sender) {}
    virtual void ListBox2ListBoxDblClick(QObject* sender) {}
    virtual void ListBox2ListBoxKeyDown(QObject* sender, int key) {}
    virtual void Edit1Exit(QObject* sender) {}
    virtual void Edit1KeyDown(QObject* sender, int key) {}
    virtual void button_mergeClick(QObject* sender) {}
    virtual void button_splitClick(QObject* sender) {}
    virtual void ZofButton_1Click(QObject* sender) {}
    virtual void ZofButton2Click(QObject* sender) {}
    virtual void Button_upClick(QObject* sender) {}
    virtual void button_downClick(QObject* sender) {}
    // Each list draws its entries: the picture at (5, 2) and the text at
    // (25, 3) within the entry's area.
    virtual void ListBox1DrawItem(QObject* control, QPainter& canvas, int index, const QRect& rect,
                                  bool selected) {}
    virtual void ListBox2DrawItem(QObject* control, QPainter& canvas, int index, const QRect& rect,
                                  bool selected) {}
    virtual void ListBox3DrawItem(QObject* control, QPainter& canvas, int index, const QRect& rect,
                                  bool selected) {}
    static constexpr int kEntryHeight = 20;
    static constexpr int kTextLeft = 25, kTextTop = 3;
    static constexpr int kPictureLeft = 5, kPictureTop = 2;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void CreateComponents();
};

}  // namespace tessaro
