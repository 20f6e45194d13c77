// File, path and environment helpers on UTF-8 names. "/" is the only
// separator: ":" is an ordinary file-name character here. Stateless; any
// thread may call them (WideSetCurrentDir changes the whole process's folder).
#pragma once

#include <cstdint>
#include <string>

namespace tessaro {

// The path exists and is not a folder.
bool WideFileExists(const std::string& name);
// The path is a regular file (or a link to one). Used before deleting a file,
// so that a device, pipe or socket of the same name is never removed.
bool WideRegularFileExists(const std::string& name);
// Full size in bytes; -1 for a folder, a missing path or one that cannot be read.
int64_t WideFileSize(const std::string& name);
// The absolute form of Name, with "." and ".." resolved against the current
// folder, without touching the file system beyond reading that folder.
std::string WideExpandFileName(const std::string& name);
// The part up to and including the last "/", and the part after it.
std::string WideExtractFilePath(const std::string& name);
std::string WideExtractFileName(const std::string& name);
// Path with "/" appended unless it already ends with one.
std::string WideIncludeTrailingBackslash(const std::string& path);
// The process's current folder, of any length; empty when it cannot be read.
std::string WideGetCurrentDir();
bool WideSetCurrentDir(const std::string& dir);
// The variable's value, empty when it is not set.
std::string WideGetEnvironmentVariable(const std::string& name);

// The narrow forms some callers use; names are UTF-8 either way.
inline std::string ExtractFilePath(const std::string& name) { return WideExtractFilePath(name); }
inline bool FileExists(const std::string& name) { return WideFileExists(name); }

}  // namespace tessaro
