// Option text: lines of name=value in the vocabulary of the job's options,
// separated by CR LF, CR, LF or the six characters "<CRLF>". Each name
// belongs to a group that decides when the line is applied to a task.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace tessaro {

enum TOptionGroup {
    ogNewStreams = 0,  // "newvideo", "newaudio", "newsubtitle": after the output exists
    ogPresets = 1,     // "apre", "vpre", "spre": after the codec names
    ogCodecs = 2,      // "acodec", "vcodec", "scodec": before the record's codec fields
    ogFrameSize = 3,   // "s": after the record's fields
    ogFilters = 4,     // "vfilters": before the VideoFilters field
    ogOther = 5,       // everything else (and an empty name)
};

struct TOptionLine {
    std::string Name;  // lower-cased
    std::string Value;  // as written
    bool operator==(const TOptionLine&) const = default;
};

// The group of a lower-cased name.
TOptionGroup OptionGroupOf(const std::string& name);

// Every line of Text in order, names lower-cased (ASCII letters).
std::vector<TOptionLine> SplitOptionText(const std::string& text);

// Calls Apply for each line of Text that belongs to Group, in order.
void ForEachOptionLine(const std::string& text, int group,
                       const std::function<void(const std::string& name, const std::string& value)>& apply);

// True when Name is one of the job's own option names (not a generic one).
bool IsOptionName(const std::string& name);

}  // namespace tessaro
