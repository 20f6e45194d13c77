// The main window headless with the clip and merge dialogs beside it, as the
// start-up creates them, and helpers that drive them like a person would.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "app/mainwindow/MainWindowFixture.h"
#include "editing/merge/MergeDialog.h"
#include "editing/clip/ClipDialog.h"
#include "support/PumpUntil.h"

namespace tessaro::test {

class EditingDialogsTest : public MainWindowTest {
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        merge_ = std::make_unique<TForm_Merge>();
        Form_Merge = merge_.get();
        clip_ = std::make_unique<TForm_clip>();
        Form_clip = clip_.get();
    }
    void TearDown() override
    {
        // The player stops with the window, before the dialogs go.
        form.reset();
        Form_clip = nullptr;
        clip_.reset();
        Form_Merge = nullptr;
        merge_.reset();
        MainWindowTest::TearDown();
    }

    // Runs the merge command; Action works in the dialog and answers its modal result.
    void Merge(const std::function<int(TForm_Merge&)>& action)
    {
        script->OnModal("Form_Merge", [action](TForm& f) { return action(static_cast<TForm_Merge&>(f)); });
        form->button_mergeClick(form->button_merge);
    }
    // Selects exactly these rows of a list.
    static void Select(TSkinListBox* list, const std::vector<int>& rows)
    {
        list->clearSelection();
        for (int r : rows)
            list->item(r)->setSelected(true);
        if (!rows.empty())
            list->setCurrentRow(rows.back(), QItemSelectionModel::NoUpdate);
    }
    static std::vector<std::string> Texts(const TSkinListBox* list)
    {
        std::vector<std::string> texts;
        for (int i = 0; i < list->count(); ++i)
            texts.push_back(list->item(i)->text().toStdString());
        return texts;
    }
    // In the dialog: the single files at Rows merged into a new item.
    static void MergeRows(TForm_Merge& d, const std::vector<int>& rows)
    {
        Select(d.ListBox1, rows);
        d.ListBox1ListBoxClick(d.ListBox1);
        d.button_mergeClick(d.button_merge);
    }
    // In the dialog: item Row of the merged-item list clicked.
    static void ClickItem(TForm_Merge& d, int row)
    {
        Select(d.ListBox2, {row});
        d.ListBox2ListBoxClick(d.ListBox2);
    }
    std::vector<std::string> Captions(TTaskNode* node) const
    {
        std::vector<std::string> captions;
        for (int i = 0; i < node->childCount(); ++i)
            captions.push_back(node->Child(i)->Data.Caption);
        return captions;
    }
    std::vector<std::string> RootCaptions() const
    {
        std::vector<std::string> captions;
        for (int i = 0; i < form->Tree1->RootCount(); ++i)
            captions.push_back(Root(i)->Data.Caption);
        return captions;
    }

    std::unique_ptr<TForm_Merge> merge_;
    std::unique_ptr<TForm_clip> clip_;
};

}  // namespace tessaro::test
