/*
 * Saves a picture under the next free numbered name, with the writer chosen from that name's
 * extension.
 */
#include "app/snapshot/Snapshot.h"

#include "app/snapshot/SnapshotWriter.h"
#include "platform/core/Exceptions.h"

namespace tessaro {

TSnapshotName SaveSnapshot(const TBitmap& picture, const std::string& folder,
                           const std::string& sourceFile, int formatIndex, int64_t counter)
{
    const TSnapshotName name =
        MakeSnapshotName(folder, sourceFile, SnapshotExtension(formatIndex), counter);
    // The format follows the extension.
    auto writer = SnapshotWriterForFile(name.FileName);
    // An index outside 0 to 5 gives no extension, so no writer matches and this raises.
    if (!writer)
        throw Exception("Can not write " + name.FileName + ": unknown picture format");
    writer->Write(picture, name.FileName);
    return name;
}

}  // namespace tessaro
