/*
 * Implements the ini store on top of a vector of lines. Each access loads the whole file, finds
 * the first section with a matching name and the first key line in it, ignoring ASCII case, then
 * edits the vector and writes it back whole. Load reads through a replaceable open call and
 * reports a file that exists but cannot be read through the notice hook; such a file is then never
 * written. Save writes a temporary file beside the target, copies the old mode, syncs it and
 * renames it over the target. Between BeginUpdate and EndUpdate, LoadLines and StoreLines work on
 * one in-memory copy instead of the file, and the hook state is shared between threads under one
 * mutex.
 */
#include "platform/core/IniFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>
#include <mutex>
#include <set>
#include <vector>

namespace tessaro {
namespace {

using Lines = std::vector<std::string>;

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Strips spaces, tabs, CR and LF from both ends; a text made only of these gives "".
std::string Trim(const std::string& text)
{
    size_t begin = 0, end = text.size();
    while (begin < end && IsBlank(text[begin]))
        ++begin;
    while (end > begin && IsBlank(text[end - 1]))
        --end;
    return text.substr(begin, end - begin);
}

// ASCII only and independent of the locale, so SameText ignores case for A to Z while every other
// byte must match exactly.
char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool SameText(const std::string& a, const std::string& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (Lower(a[i]) != Lower(b[i]))
            return false;
    return true;
}

// The section name of a "[name]" line.
bool SectionHeader(const std::string& line, std::string& name)
{
    // Example: "  [ Net ] ;c" trims to "[ Net ] ;c", close is 6, substr(1, 5) is " Net ", and the
    // name is "Net". A missing ']' takes the rest of the line, and "[]" is a header with an empty
    // name.
    std::string text = Trim(line);
    if (text.empty() || text[0] != '[')
        return false;
    size_t close = text.find(']');
    name = Trim(text.substr(1, close == std::string::npos ? std::string::npos : close - 1));
    return true;
}

// The key and value of a "key=value" line; comments and other lines have none.
bool KeyLine(const std::string& line, std::string& key, std::string& value)
{
    std::string text = Trim(line);
    // A ';' line is a comment and a '[' line is a header, so no key can begin with either;
    // CheckKey refuses such keys for that reason.
    if (text.empty() || text[0] == ';' || text[0] == '[')
        return false;
    // The first '=' splits the line, so "a=b=c" gives key "a" and value "b=c".
    size_t eq = text.find('=');
    if (eq == std::string::npos)
        return false;
    key = Trim(text.substr(0, eq));
    value = Trim(text.substr(eq + 1));
    // Like the profile calls, a value in matching quotes is read without them.
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
        value.back() == value.front())
        value = value.substr(1, value.size() - 2);
    return true;
}

std::mutex g_hooksLock;
// Guarded by g_hooksLock.
TIniUnreadableNotice g_notice;
TIniOpenCall g_openCall;
// Names already reported. insert answers false for a repeat, so each name is reported once until
// ResetIniUnreadableNotices clears the set.
std::set<std::string> g_told;

void TellUnreadable(const std::string& fileName, int error)
{
    TIniUnreadableNotice notice;
    {
        std::lock_guard lock(g_hooksLock);
        // The name is recorded even when no notice is set, so a notice set later hears nothing
        // about that file.
        if (!g_told.insert(fileName).second)
            return;
        // The notice is copied and called after the lock is released, so a notice that calls back
        // into these functions does not deadlock on the mutex.
        notice = g_notice;
    }
    if (notice)
        notice(fileName, error);
}

int OpenForReading(const std::string& fileName)
{
    TIniOpenCall call;
    {
        std::lock_guard lock(g_hooksLock);
        call = g_openCall;
    }
    // Not blocking: a FIFO in the file's place must not hold the program.
    const int flags = O_RDONLY | O_CLOEXEC | O_NONBLOCK;
    int fd;
    do {
        // A replacement call is retried on EINTR like open itself; Load reads errno after a
        // failure, so the replacement must set errno as open does.
        fd = call ? call(fileName.c_str(), flags) : ::open(fileName.c_str(), flags);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

// Reads the whole file; answers the errno of a failed read, or 0.
int ReadAll(int fd, std::string& data)
{
    // Reads in 16 KiB chunks and appends each one until read answers 0 at end of file.
    char buffer[16384];
    for (;;) {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            // EIO stands in when errno is 0, because 0 is the answer for success.
            return errno != 0 ? errno : EIO;
        }
        if (n == 0)
            return 0;
        data.append(buffer, static_cast<size_t>(n));
    }
}

// The lines of the file; a missing file has none. False when the file exists
// but cannot be read: its lines are unknown, so it must not be rewritten.
bool Load(const std::string& fileName, Lines& lines)
{
    // Cleared first, so a false answer always leaves no lines.
    lines.clear();
    const int fd = OpenForReading(fileName);
    if (fd < 0) {
        const int error = errno;
        // A missing file, or a path through something that is not a folder, counts as an empty
        // file that may be written.
        if (error == ENOENT || error == ENOTDIR)
            return true;
        TellUnreadable(fileName, error);
        return false;
    }
    std::string data;
    int error = 0;
    struct stat st {};
    // fstat on the descriptor, not on the name, checks the file that was actually opened.
    if (::fstat(fd, &st) != 0)
        error = errno != 0 ? errno : EIO;
    else if (S_ISREG(st.st_mode))
        error = ReadAll(fd, data);
    // Anything else (a folder, a FIFO) holds no lines; a write then replaces
    // it, or fails for a folder.
    ::close(fd);
    if (error != 0) {
        TellUnreadable(fileName, error);
        return false;
    }
    // Splits on '\n' and drops one trailing '\r', so CRLF files read the same. Example: "a\r\nb\n"
    // gives "a" and "b"; the final newline adds no empty line because the loop stops at the end of
    // the data. Save ends every line with '\n', so a load after a save gives back the same lines.
    size_t start = 0;
    while (start < data.size()) {
        size_t end = data.find('\n', start);
        if (end == std::string::npos)
            end = data.size();
        std::string line = data.substr(start, end - start);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(std::move(line));
        start = end + 1;
    }
    return true;
}

// The line range [begin, end) of the first section named Section, the header
// excluded; false when there is none.
bool FindSection(const Lines& lines, const std::string& section, size_t& begin, size_t& end)
{
    std::string name;
    for (size_t i = 0; i < lines.size(); ++i) {
        // Only the first section with the name counts for reads and writes; a later duplicate is
        // never reached here.
        if (SectionHeader(lines[i], name) && SameText(name, section)) {
            // begin is the line after the header, so begin - 1 is the header itself, which
            // EraseSection relies on.
            begin = i + 1;
            end = begin;
            std::string other;
            // The section runs to the next header or to the end of the file.
            while (end < lines.size() && !SectionHeader(lines[end], other))
                ++end;
            return true;
        }
    }
    return false;
}

// Index of the key line, or npos.
size_t FindKey(const Lines& lines, size_t begin, size_t end, const std::string& ident)
{
    std::string key, value;
    // The first matching key in the range wins.
    for (size_t i = begin; i < end; ++i)
        if (KeyLine(lines[i], key, value) && SameText(key, ident))
            return i;
    return std::string::npos;
}

bool WriteAll(int fd, const std::string& data)
{
    size_t done = 0;
    // write may write only part of the data, so the loop continues from what is left.
    while (done < data.size()) {
        ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

// Replaces the file by a temporary file renamed over it.
void Save(const std::string& fileName, const Lines& lines)
{
    std::string data;
    for (const auto& line : lines) {
        data += line;
        data += '\n';
    }
    // The temporary file lies in the same folder, so the rename stays on one file system and
    // replaces the target in one step.
    std::string tempName = fileName + ".XXXXXX";
    int fd = ::mkstemp(tempName.data());
    if (fd < 0)
        throw EIniFileException("Unable to write to " + fileName);
    struct stat old {};
    // A new file gets 0644. An existing one keeps its permission bits, including setuid, setgid
    // and sticky. fchmod is needed because mkstemp creates the file as 0600.
    mode_t mode = 0644;
    if (::stat(fileName.c_str(), &old) == 0)
        mode = old.st_mode & 07777;
    // fsync comes before the rename, so the name never points at a file whose data is not yet
    // stored.
    bool ok = ::fchmod(fd, mode) == 0 && WriteAll(fd, data) && ::fsync(fd) == 0;
    // close runs even when an earlier step failed, and a failing close also counts as a failed
    // write.
    ok = (::close(fd) == 0) && ok;
    if (ok)
        ok = ::rename(tempName.c_str(), fileName.c_str()) == 0;
    // On any failure the temporary file is removed and the original file stays as it was.
    if (!ok) {
        ::unlink(tempName.c_str());
        throw EIniFileException("Unable to write to " + fileName);
    }
}

// A line break in a value would end its line and start another.
std::string OneLine(const std::string& value)
{
    // Example: "a\r\nb" becomes "a  b", with one space for each break.
    std::string line = value;
    for (char& c : line)
        if (c == '\r' || c == '\n')
            c = ' ';
    return line;
}

bool HasLineBreak(const std::string& text)
{
    return text.find_first_of("\r\n") != std::string::npos;
}

// A key must read back as the same key: not empty, no "=", and no first
// character that makes its line a section or a comment.
void CheckKey(const std::string& fileName, const std::string& ident)
{
    // The key is trimmed because KeyLine trims. So " [x" and " ;x" are refused, since they would
    // read back as a header or a comment. Line breaks are looked for in the untrimmed ident,
    // because Trim would drop a trailing one.
    const std::string key = Trim(ident);
    if (key.empty() || key[0] == '[' || key[0] == ';' || key.find('=') != std::string::npos ||
        HasLineBreak(ident))
        throw EIniFileException("Invalid ini key \"" + OneLine(ident) + "\" for " + fileName);
}

void CheckSection(const std::string& fileName, const std::string& section)
{
    // A ']' would end the name early when read back: "a]b" would read as section "a".
    if (section.find(']') != std::string::npos || HasLineBreak(section))
        throw EIniFileException("Invalid ini section \"" + OneLine(section) + "\" for " + fileName);
}

bool ParseDecimal(const std::string& text, int64_t& value, int base)
{
    if (text.empty())
        return false;
    // from_chars takes a leading '-' but not '+', and base 16 takes either letter case without a
    // prefix.
    auto result = std::from_chars(text.data(), text.data() + text.size(), value, base);
    return result.ec == std::errc() && result.ptr == text.data() + text.size();
}

}  // namespace

TIniUnreadableNotice SetIniUnreadableNotice(TIniUnreadableNotice notice)
{
    std::lock_guard lock(g_hooksLock);
    // The new notice goes in, and the old one comes back through the parameter.
    std::swap(g_notice, notice);
    return notice;
}

void ResetIniUnreadableNotices()
{
    std::lock_guard lock(g_hooksLock);
    g_told.clear();
}

TIniOpenCall SetIniOpenCall(TIniOpenCall open)
{
    std::lock_guard lock(g_hooksLock);
    std::swap(g_openCall, open);
    // The swap answers the call that was set before; an empty function makes OpenForReading use
    // open itself.
    return open;
}

// Example: "-$1F" sets negative, parses "1F" in base 16 to 31, and answers -31. "-0x80000000"
// gives -2147483648, which fits, while "2147483648" does not. A magnitude beyond int64 fails
// inside from_chars.
bool IniTextToInt(const std::string& raw, int32_t& value)
{
    std::string text = Trim(raw);
    bool negative = false;
    if (!text.empty() && (text[0] == '-' || text[0] == '+')) {
        negative = text[0] == '-';
        text.erase(0, 1);
    }
    int64_t magnitude = 0;
    bool parsed;
    if (!text.empty() && text[0] == '$')
        parsed = ParseDecimal(text.substr(1), magnitude, 16);
    else if (text.size() > 1 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X'))
        parsed = ParseDecimal(text.substr(2), magnitude, 16);
    else
        parsed = ParseDecimal(text, magnitude, 10);
    // A second sign ("--5") is not a number.
    if (!parsed || magnitude < 0)
        return false;
    // Negating cannot overflow, because magnitude is at least 0 and at most the int64 maximum.
    int64_t result = negative ? -magnitude : magnitude;
    if (result < std::numeric_limits<int32_t>::min() || result > std::numeric_limits<int32_t>::max())
        return false;
    value = static_cast<int32_t>(result);
    return true;
}

bool IniTextToFloat(const std::string& raw, double& value)
{
    std::string text = Trim(raw);
    // The '+' is removed because from_chars does not accept one; a leading '-' is left for
    // from_chars.
    if (!text.empty() && text[0] == '+')
        text.erase(0, 1);
    // Digits, one separator, an exponent: no "inf", "nan" or hexadecimal forms.
    for (char& c : text) {
        // Every comma becomes a point: "1,5" reads as 1.5, but "1,000.5" becomes "1.000.5", and
        // the parse stops at the second point, which the end check rejects.
        if (c == ',')
            c = '.';
        else if (!((c >= '0' && c <= '9') || c == '.' || c == '-' || c == '+' || c == 'e' || c == 'E'))
            return false;
    }
    if (text.empty())
        return false;
    double result = 0;
    auto parsed = std::from_chars(text.data(), text.data() + text.size(), result);
    // An out-of-range text such as "1e999" fails with result_out_of_range and reads as the
    // default.
    if (parsed.ec != std::errc() || parsed.ptr != text.data() + text.size() || !std::isfinite(result))
        return false;
    value = result;
    return true;
}

std::string IniFloatToText(double value)
{
    char buffer[64];
    // Locale-independent, with 15 significant digits: 0.1 gives "0.1" and 1e20 gives "1e+20". 64
    // bytes hold the longest such form.
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 15);
    return std::string(buffer, result.ptr);
}

Lines TIniFile::LoadLines(bool* readable) const
{
    // In a batch, reads return a copy of the batch lines and the readability recorded by
    // BeginUpdate, without touching the file.
    if (batch_) {
        if (readable)
            *readable = batchReadable_;
        return *batch_;
    }
    Lines lines;
    const bool ok = Load(fileName_, lines);
    if (readable)
        *readable = ok;
    return lines;
}

void TIniFile::StoreLines(const Lines& lines)
{
    if (batch_) {
        *batch_ = lines;
        batchChanged_ = true;
        return;
    }
    Save(fileName_, lines);
}

void TIniFile::BeginUpdate()
{
    Lines lines;
    // Calling again during a batch reloads the file and drops any unsaved changes. An unreadable
    // file still starts a batch: writes go to the copy, and EndUpdate refuses to save it.
    batchReadable_ = Load(fileName_, lines);
    batch_ = std::move(lines);
    batchChanged_ = false;
}

bool TIniFile::EndUpdate()
{
    if (!batch_)
        return true;
    Lines lines = std::move(*batch_);
    const bool changed = batchChanged_;
    const bool readable = batchReadable_;
    // The batch is ended before Save, so a Save that throws still leaves later calls working on
    // the file.
    batch_.reset();
    batchChanged_ = false;
    batchReadable_ = true;
    if (!readable)
        return false;
    if (changed)
        Save(fileName_, lines);
    return true;
}

void TIniFile::CancelUpdate()
{
    batch_.reset();
    batchChanged_ = false;
    batchReadable_ = true;
}

std::string TIniFile::ReadString(const std::string& section, const std::string& ident,
                                 const std::string& defaultValue) const
{
    Lines lines = LoadLines();
    size_t begin, end;
    if (!FindSection(lines, section, begin, end))
        return defaultValue;
    size_t at = FindKey(lines, begin, end, ident);
    if (at == std::string::npos)
        return defaultValue;
    std::string key, value;
    // Parsed again only to get the value, without any matching quotes.
    KeyLine(lines[at], key, value);
    return value;
}

int32_t TIniFile::ReadInteger(const std::string& section, const std::string& ident,
                              int32_t defaultValue) const
{
    int32_t value = defaultValue;
    // An absent key gives "", which does not parse, so the default is answered.
    if (!IniTextToInt(ReadString(section, ident, ""), value))
        return defaultValue;
    return value;
}

bool TIniFile::ReadBool(const std::string& section, const std::string& ident, bool defaultValue) const
{
    // "2" and "-1" read as true and "0x0" as false; text that does not parse gives the default.
    return ReadInteger(section, ident, defaultValue ? 1 : 0) != 0;
}

double TIniFile::ReadFloat(const std::string& section, const std::string& ident,
                           double defaultValue) const
{
    double value = defaultValue;
    if (!IniTextToFloat(ReadString(section, ident, ""), value))
        return defaultValue;
    return value;
}

void TIniFile::WriteString(const std::string& section, const std::string& ident,
                           const std::string& rawValue)
{
    CheckSection(fileName_, section);
    CheckKey(fileName_, ident);
    // Only the value is flattened; a bad key or section name throws instead of being changed.
    const std::string value = OneLine(rawValue);
    bool readable = true;
    Lines lines = LoadLines(&readable);
    // A batch keeps the change in its copy; EndUpdate refuses to write it.
    if (!readable && !batch_)
        return;
    std::string line = ident + "=" + value;
    size_t begin, end;
    if (!FindSection(lines, section, begin, end)) {
        // A blank line separates the new section from the text above it. Example: "[A]", "x=1"
        // becomes "[A]", "x=1", "", "[B]", "y=2".
        if (!lines.empty() && !Trim(lines.back()).empty())
            lines.emplace_back();
        lines.push_back("[" + section + "]");
        lines.push_back(line);
    } else {
        size_t at = FindKey(lines, begin, end, ident);
        if (at != std::string::npos) {
            // Keep the key as the file spells it.
            std::string key, old;
            KeyLine(lines[at], key, old);
            lines[at] = key + "=" + value;
        } else {
            size_t insertAt = end;
            // A new key goes after the section's last non-blank line, so blank lines stay before
            // the next header. Example: "[A]", "x=1", "", "[B]" gives begin 1 and end 3; insertAt
            // steps back to 2, giving "[A]", "x=1", "y=2", "", "[B]".
            while (insertAt > begin && Trim(lines[insertAt - 1]).empty())
                --insertAt;
            lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(insertAt), line);
        }
    }
    StoreLines(lines);
}

void TIniFile::WriteInteger(const std::string& section, const std::string& ident, int32_t value)
{
    WriteString(section, ident, std::to_string(value));
}

void TIniFile::WriteBool(const std::string& section, const std::string& ident, bool value)
{
    WriteString(section, ident, value ? "1" : "0");
}

void TIniFile::WriteFloat(const std::string& section, const std::string& ident, double value)
{
    WriteString(section, ident, IniFloatToText(value));
}

void TIniFile::ReadSection(const std::string& section, TStringList& strings) const
{
    strings.Clear();
    Lines lines = LoadLines();
    size_t begin, end;
    if (!FindSection(lines, section, begin, end))
        return;
    std::string key, value;
    // Each key line is listed, so a key written twice appears twice.
    for (size_t i = begin; i < end; ++i)
        if (KeyLine(lines[i], key, value))
            strings.Add(key);
}

void TIniFile::ReadSections(TStringList& strings) const
{
    strings.Clear();
    std::string name;
    // Each header is listed, so repeated section names appear more than once.
    for (const auto& line : LoadLines())
        if (SectionHeader(line, name))
            strings.Add(name);
}

void TIniFile::EraseSection(const std::string& section)
{
    bool readable = true;
    Lines lines = LoadLines(&readable);
    if (!readable && !batch_)
        return;
    bool changed = false;
    size_t begin, end;
    // Repeats until no section with the name is left. Each pass erases from the header at begin -
    // 1 up to end, so duplicate sections all go.
    while (FindSection(lines, section, begin, end)) {
        lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(begin - 1),
                    lines.begin() + static_cast<std::ptrdiff_t>(end));
        changed = true;
    }
    if (changed)
        StoreLines(lines);
}

void TIniFile::DeleteKey(const std::string& section, const std::string& ident)
{
    bool readable = true;
    Lines lines = LoadLines(&readable);
    if (!readable && !batch_)
        return;
    size_t begin, end;
    if (!FindSection(lines, section, begin, end))
        return;
    size_t at = FindKey(lines, begin, end, ident);
    if (at == std::string::npos)
        return;
    // Only the first matching key in the first matching section is removed.
    lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(at));
    StoreLines(lines);
}

bool TIniFile::SectionExists(const std::string& section) const
{
    size_t begin, end;
    // No readability check: an unreadable file reads as having no sections.
    return FindSection(LoadLines(), section, begin, end);
}

bool TIniFile::ValueExists(const std::string& section, const std::string& ident) const
{
    Lines lines = LoadLines();
    size_t begin, end;
    return FindSection(lines, section, begin, end) &&
           FindKey(lines, begin, end, ident) != std::string::npos;
}

}  // namespace tessaro
