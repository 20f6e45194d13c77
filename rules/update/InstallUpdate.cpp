/*
 * Installs an update's parts all or nothing. A list file, Update.dat, naming every target and the
 * program is written and added as one more part. Before anything changes, every part must have a
 * replaceable target, prepare, and share no names with an earlier part. The parts are then
 * replaced in order. On success each part is kept; on failure the replaced ones are put back in
 * reverse order. The parts list is emptied either way.
 */
#include "rules/update/InstallUpdate.h"

#include "rules/update/UpdateRules.h"

namespace tessaro {

bool InstallUpdate(const std::string& programFolder, const std::string& programName,
                   std::vector<std::unique_ptr<TUpdatePart>>& parts)
{
    std::vector<std::string> targets;
    for (const std::unique_ptr<TUpdatePart>& part : parts)
        targets.push_back(part->TargetPath());
    const std::string list = UpdateListText(programName, targets);
    std::unique_ptr<TUpdatePart> listPart = TUpdatePart::Create(programFolder, "", "Update.dat");
    // When the list part cannot be created or written, nothing is checked or replaced.
    bool good = listPart && listPart->Write(list.data(), list.size());
    if (good)
        parts.push_back(std::move(listPart));

    // Nothing changes before every target has passed.
    for (size_t i = 0; good && i < parts.size(); ++i) {
        good = parts[i]->TargetReplaceable() && parts[i]->Prepare();
        // Each pair of parts is compared once, the later against every earlier one.
        for (size_t j = 0; good && j < i; ++j)
            good = !parts[i]->SharesNamesWith(*parts[j]);
    }
    size_t replaced = 0;
    // Replacement stops at the first failure; replaced counts only the successes, so only those
    // are put back.
    while (good && replaced < parts.size()) {
        if (parts[replaced]->Replace())
            ++replaced;
        else
            good = false;
    }
    if (good) {
        for (std::unique_ptr<TUpdatePart>& part : parts)
            part->Keep();
    } else {
        // What changed goes back, the last first.
        while (replaced > 0)
            parts[--replaced]->PutBack();
    }
    // Deletes every part that was not kept.
    parts.clear();
    return good;
}

}  // namespace tessaro
