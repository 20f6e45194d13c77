// Which files of a folder "Add Folder" takes. No Qt.
#pragma once

#include <string>
#include <vector>

namespace tessaro {

// The extension with its dot, lower-cased, occurs in the list of media
// extensions (a substring test: ".m" passes, no extension does not), or is
// one of the camera and phone types (.m4v, .mts, .m2ts, .opus) or of Written
// (the types the profiles write, each with its dot), matched whole.
bool IsMediaExtension(const std::string& fileName, const std::vector<std::string>& written = {});

// Whether Path names a regular file, or a link to one: the only kind the
// probe may open (a FIFO's open waits for a writer, a device may never end).
bool IsRegularFile(const std::string& path);

// The regular files directly in Folder whose names pass the extension test
// (with Written), by name. Hidden names (a leading ".") are skipped;
// subfolders, FIFOs, devices and sockets never are taken, and nothing below
// is visited.
std::vector<std::string> MediaFilesInFolder(const std::string& folder, const std::vector<std::string>& written = {});

}  // namespace tessaro
