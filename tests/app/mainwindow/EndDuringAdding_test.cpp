// The program's end (a logout, the tray's Exit) may come while Add Folder or
// Add Files fills the list: the adding runs other events between its files.
// The adding then stops at its next step and touches nothing the close freed,
// at whatever moment the end came, also inside a batch that Start began
// while the list was filling.
#include "support/window/BatchWindowFixture.h"

#include <QAbstractItemModel>
#include <QMetaObject>

#include <filesystem>

#include "forms/Form_Convert.h"
#include "platform/ui/Application.h"
#include "platform/ui/ModalResult.h"
#include "platform/ui/UiScript.h"
#include "rules/tasks/TaskGlobals.h"

namespace tessaro::test {
namespace {

namespace fs = std::filesystem;

constexpr int kFiles = 8;

struct TEndCase {
    const char* name;
    bool addFolder;   // else Add Files
    int afterRoots;   // the end comes once this many tasks are in the list
    bool inABatch;    // Start is pressed then, and the end comes inside its batch
};

void PrintTo(const TEndCase& c, std::ostream* os) { *os << c.name; }

class EndDuringAddingTest : public BatchWindowTest, public ::testing::WithParamInterface<TEndCase> {};

TEST_P(EndDuringAddingTest, TheAddingStopsAndTheProgramEnds)
{
    const TEndCase& c = GetParam();
    const std::string folder = MakeScratchFolder("adding");
    std::vector<std::string> files;
    for (int i = 0; i < kFiles; ++i) {
        files.push_back(folder + "/clip_" + std::to_string(i) + ".mp4");
        fs::copy_file(MediaPath("tiny_64x48.mp4"), files.back());
    }
    // A batch ran since the start: the close stops the engine and frees the probe.
    form->Converter().Tag = 0;
    form->show();

    auto end = [this] { form->EndOnSignal(); };
    auto startBatch = [this] { form->ZofButton_RUNClick(form->ZofButton_RUN); };
    bool batchShown = false;
    script->OnModal("Form_Convert", [&](TForm& w) {
        batchShown = true;
        // The session ends in the batch that began while the list filled.
        QMetaObject::invokeMethod(form.get(), end, Qt::QueuedConnection);
        return static_cast<TForm_Convert&>(w).ModalResult();
    });
    // Delivered at the adding's next turn of the event loop.
    auto at = [&] {
        if (c.inABatch)
            QMetaObject::invokeMethod(form.get(), startBatch, Qt::QueuedConnection);
        else
            QMetaObject::invokeMethod(form.get(), end, Qt::QueuedConnection);
    };
    if (c.afterRoots == 0)
        at();
    QObject::connect(form->Tree1->model(), &QAbstractItemModel::rowsInserted, form.get(),
                     [&](const QModelIndex& parent) {
                         if (!parent.isValid() && form->Tree1->RootCount() == c.afterRoots)
                             at();
                     });
    if (c.addFolder) {
        script->ExpectPrompt(TPromptKind::pkFolder, {folder});
        form->N34531Click(form->N34531);
    } else {
        script->ExpectPrompt(TPromptKind::pkOpenFiles, files);
        form->ZofButton_addClick(form->ZofButton_add);
    }

    EXPECT_TRUE(ApplicationTerminated());
    EXPECT_EQ(batchShown, c.inABatch);
    EXPECT_EQ(form->Tree1->RootCount(), c.afterRoots) << "the adding went on after the end";
    EXPECT_EQ(SharedProbe, nullptr) << "the close's probe is freed once the adding has left";
}

const TEndCase kEndCases[] = {
    {"FolderBeforeItsFirstFile", true, 0, false},
    {"FolderAfterItsFirstFile", true, 1, false},
    {"FolderHalfway", true, kFiles / 2, false},
    {"FolderAfterItsLastFile", true, kFiles, false},
    {"FilesAfterTheFirst", false, 1, false},
    {"FolderInABatchStartedWhileFilling", true, 2, true},
    {"FilesInABatchStartedWhileFilling", false, 3, true},
};

INSTANTIATE_TEST_SUITE_P(Moments, EndDuringAddingTest, ::testing::ValuesIn(kEndCases),
                         [](const ::testing::TestParamInfo<TEndCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tessaro::test
