// The main window headless with the clip and merge dialogs the start-up
// creates beside it, and helpers that drive them like a person would.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "editing/clip/ClipDialog.h"
#include "editing/merge/MergeDialog.h"
#include "support/PumpUntil.h"
#include "support/window/MainWindowFixture.h"

namespace tessaro::test {

class EditingDialogsTest : public MainWindowTest {
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        merge_ = Form_Merge;
        clip_ = Form_clip;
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

    TForm_Merge* merge_ = nullptr;
    TForm_clip* clip_ = nullptr;
};

}  // namespace tessaro::test
