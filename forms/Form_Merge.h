// The "Merge" dialog: the single files, the merged items and the members of
// the current item, with Merge, Split, add, remove, Move Up, Move Down, a
// rename edit over the item list, and OK and Cancel. The lists show the
// dialog's plan (rules/merge/MergePlan.h); the handlers live in
// editing/merge/MergeDialog.cpp.
#pragma once

#include <QLabel>
#include <QPainter>

#include <functional>
#include <string>

#include "forms/controls/ZofButton.h"
#include "rules/merge/MergePlan.h"
#include "platform/ui/Form.h"
#include "platform/ui/SkinControls.h"

namespace tessaro {

class TForm_Merge : public TForm {
public:
    explicit TForm_Merge(QWidget* parent = nullptr);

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

    // Filled by the merge command before the dialog shows, read back after OK.
    TMergePlan Plan;
    // The number of the next "Merged Item " name: never reset while the program runs.
    int MergedItemNumber = 1;
    // Why a file cannot join a merged item; empty when it can.
    std::function<std::string(const std::string& path)> UnreadableReason;

    void FormCreate(QObject* sender);
    void FormActivate(QObject* sender);
    void FormClose(QObject* sender) {}
    void ListBox1Enter(QObject* sender);
    void ListBox2Enter(QObject* sender);
    void ListBox3Enter(QObject* sender);
    void ListBox1ListBoxClick(QObject* sender);
    void ListBox2ListBoxClick(QObject* sender);
    void ListBox3ListBoxClick(QObject* sender);
    void ListBox2ListBoxDblClick(QObject* sender);
    void ListBox2ListBoxKeyDown(QObject* sender, int key);
    void Edit1Exit(QObject* sender);
    void Edit1KeyDown(QObject* sender, int key);
    void button_mergeClick(QObject* sender);
    void button_splitClick(QObject* sender);
    void ZofButton_1Click(QObject* sender);
    void ZofButton2Click(QObject* sender);
    void Button_upClick(QObject* sender);
    void button_downClick(QObject* sender);
    // Each list draws its entries: the picture at (5, 2) and the text at
    // (25, 3) within the entry's area.
    void ListBox1DrawItem(QObject* control, QPainter& canvas, int index, const QRect& rect, bool selected);
    void ListBox2DrawItem(QObject* control, QPainter& canvas, int index, const QRect& rect, bool selected);
    void ListBox3DrawItem(QObject* control, QPainter& canvas, int index, const QRect& rect, bool selected);
    static constexpr int kEntryHeight = 20;
    static constexpr int kTextLeft = 25, kTextTop = 3;
    static constexpr int kPictureLeft = 5, kPictureTop = 2;

    // The lists from the plan.
    void ShowSingles();
    void ShowItems();
    void ShowMembers();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void CreateComponents();
    std::vector<int> SelectedSingles() const;
    // Refuses (with a message) the selected files the probe cannot read; answers the rest.
    std::vector<int> ReadableSelection();
    void StartRename();
};

// Created at start-up with the other forms.
extern TForm_Merge* Form_Merge;

}  // namespace tessaro
