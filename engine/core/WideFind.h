// Searching a folder for the entries that match a wildcard pattern
// ("folder/*.mp4"). The record keeps the search open between calls; one
// record belongs to one thread at a time.
#pragma once

#include <cstdint>
#include <string>

#include <dirent.h>

namespace tessaro {

// Attribute bits of a found entry.
constexpr int faReadOnly = 0x01;   // not writable by its owner
constexpr int faHidden = 0x02;     // name starts with "."
constexpr int faSysFile = 0x04;    // neither a regular file nor a folder
constexpr int faDirectory = 0x10;
constexpr int faAnyFile = 0x3F;

struct TWideSearchRec {
    int32_t Time = 0;     // DOS date and time of the last write, local time
    int64_t Size = 0;
    int32_t Attr = 0;
    std::string Name;     // the entry's name, without its folder
    int32_t ExcludeAttr = 0;
    DIR* FindHandle = nullptr;  // nullptr while closed
    // What the search continues from.
    std::string Folder;
    std::string Mask;
};

// 0 on success, else an errno value (ENOENT when nothing matches); on failure
// the handle is left closed. Hidden, system and folder entries are skipped
// unless Attributes asks for them; "." and ".." are never returned.
int WideFindFirst(const std::string& pattern, int attributes, TWideSearchRec& rec);
int WideFindNext(TWideSearchRec& rec);
void WideFindClose(TWideSearchRec& rec);

// A time_t as a DOS date and time in local time.
int32_t DosDateTimeOf(time_t time);

}  // namespace tessaro
