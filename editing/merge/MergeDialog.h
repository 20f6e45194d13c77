// The merge dialog's behaviour: the lists show the dialog's plan
// (rules/merge/MergePlan.h), the buttons follow the list that has the focus,
// and renaming happens in an edit laid over the item list.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "forms/Form_Merge.h"
#include "rules/merge/MergePlan.h"

namespace tessaro {

class TForm_Merge : public TForm_MergeLayout {
public:
    explicit TForm_Merge(QWidget* parent = nullptr);

    // Filled by the merge command before the dialog shows, read back after OK.
    TMergePlan Plan;
    // The number of the next "Merged Item " name: never reset while the program runs.
    int MergedItemNumber = 1;
    // Why a file cannot join a merged item; empty when it can.
    std::function<std::string(const std::string& path)> UnreadableReason;

    void FormCreate(QObject* sender) override;
    void FormActivate(QObject* sender) override;
    void ListBox1Enter(QObject* sender) override;
    void ListBox2Enter(QObject* sender) override;
    void ListBox3Enter(QObject* sender) override;
    void ListBox1ListBoxClick(QObject* sender) override;
    void ListBox2ListBoxClick(QObject* sender) override;
    void ListBox3ListBoxClick(QObject* sender) override;
    void ListBox2ListBoxDblClick(QObject* sender) override;
    void ListBox2ListBoxKeyDown(QObject* sender, int key) override;
    void Edit1Exit(QObject* sender) override;
    void Edit1KeyDown(QObject* sender, int key) override;
    void button_mergeClick(QObject* sender) override;
    void button_splitClick(QObject* sender) override;
    void ZofButton_1Click(QObject* sender) override;
    void ZofButton2Click(QObject* sender) override;
    void Button_upClick(QObject* sender) override;
    void button_downClick(QObject* sender) override;
    void ListBox1DrawItem(QObject* control, QPainter& canvas, int index, const QRect& rect,
                          bool selected) override;
    void ListBox2DrawItem(QObject* control, QPainter& canvas, int index, const QRect& rect,
                          bool selected) override;
    void ListBox3DrawItem(QObject* control, QPainter& canvas, int index, const QRect& rect,
                          bool selected) override;

    // The lists from the plan.
    void ShowSingles();
    void ShowItems();
    void ShowMembers();

private:
    std::vector<int> SelectedSingles() const;
    // Refuses (with a message) the selected files the probe cannot read; answers the rest.
    std::vector<int> ReadableSelection();
    void StartRename();
};

// Created at start-up with the other forms.
extern TForm_Merge* Form_Merge;

}  // namespace tessaro
