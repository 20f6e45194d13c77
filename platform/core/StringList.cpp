/*
 * Implements the string list with bounds-checked access that throws EListError, case-insensitive
 * searches, and "name=value" lookups built on Names and ValueFromIndex. It also converts to and
 * from text and files. SetValue finds an existing line through Names, and LoadFromFile goes
 * through SetText, so any line ending is split on load and written back as LF by SaveToFile.
 */
#include "platform/core/StringList.h"

#include <fstream>
#include <sstream>
#include <strings.h>

#include "platform/core/Exceptions.h"
#include "platform/core/Format.h"

namespace tessaro {
namespace {

void CheckIndex(int index, int count)
{
    if (index < 0 || index >= count)
        throw EListError(Format("List index out of bounds (%d)", index));
}

}  // namespace

const std::string& TStringList::operator[](int index) const
{
    CheckIndex(index, Count());
    return items_[static_cast<size_t>(index)];
}

std::string& TStringList::operator[](int index)
{
    CheckIndex(index, Count());
    return items_[static_cast<size_t>(index)];
}

void TStringList::Insert(int index, std::string text)
{
    // Unlike CheckIndex, index == Count is allowed, so Insert(Count(), x) appends.
    if (index < 0 || index > Count())
        throw EListError(Format("List index out of bounds (%d)", index));
    items_.insert(items_.begin() + index, std::move(text));
}

void TStringList::Delete(int index)
{
    CheckIndex(index, Count());
    items_.erase(items_.begin() + index);
}

int TStringList::IndexOf(const std::string& text) const
{
    for (int i = 0; i < Count(); ++i)
        if (strcasecmp(items_[static_cast<size_t>(i)].c_str(), text.c_str()) == 0)
            return i;
    return -1;
}

std::string TStringList::Names(int index) const
{
    const std::string& line = (*this)[index];
    // Only the first '=' splits, so "a=b=c" has name "a" and value "b=c"; a line without '=' has
    // an empty name and an empty value.
    auto eq = line.find('=');
    return eq == std::string::npos ? std::string() : line.substr(0, eq);
}

std::string TStringList::ValueFromIndex(int index) const
{
    const std::string& line = (*this)[index];
    auto eq = line.find('=');
    return eq == std::string::npos ? std::string() : line.substr(eq + 1);
}

std::string TStringList::Values(const std::string& name) const
{
    for (int i = 0; i < Count(); ++i)
        if (strcasecmp(Names(i).c_str(), name.c_str()) == 0)
            return ValueFromIndex(i);
    return {};
}

void TStringList::SetValue(const std::string& name, const std::string& value)
{
    for (int i = 0; i < Count(); ++i)
        if (strcasecmp(Names(i).c_str(), name.c_str()) == 0) {
            // Only the first matching line is changed or removed, and a rewritten line takes the
            // caller's spelling of the name; SetValue("Size", "") on ["size=3"] leaves an empty
            // list.
            if (value.empty())
                Delete(i);
            else
                items_[static_cast<size_t>(i)] = name + "=" + value;
            return;
        }
    // A name that is absent and an empty value add nothing.
    if (!value.empty())
        Add(name + "=" + value);
}

std::string TStringList::Text() const
{
    std::string text;
    for (const auto& line : items_)
        text += line + "\n";
    return text;
}

void TStringList::SetText(const std::string& text)
{
    items_.clear();
    std::string line;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '\r' || c == '\n') {
            items_.push_back(line);
            line.clear();
            // CR LF counts as one break: "a\r\nb" gives ["a", "b"], while "a\r\rb" gives ["a", "",
            // "b"].
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
        } else {
            line += c;
        }
    }
    // A final break leaves no empty last line ("a\n" gives ["a"]), so Text followed by SetText
    // gives back the same lines; a last line without a break is still kept.
    if (!line.empty())
        items_.push_back(line);
}

bool TStringList::LoadFromFile(const std::string& path)
{
    // Binary mode hands CR bytes to SetText unchanged, which handles them itself.
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::stringstream buffer;
    buffer << in.rdbuf();
    SetText(buffer.str());
    return true;
}

bool TStringList::SaveToFile(const std::string& path) const
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out)
        return false;
    out << Text();
    // The stream state after writing also reports a failed write, not only a failed open.
    return static_cast<bool>(out);
}

}  // namespace tessaro
