// Ini files with the rules of the Windows profile calls: sections and keys are
// matched without regard to case, the file is read anew on every access and
// nothing is cached, a number that does not parse reads as the default.
// A write rewrites the whole file through a temporary file and a rename, so a
// failed write leaves the old file as it was. Between BeginUpdate and
// EndUpdate the writes go to one copy in memory that EndUpdate writes once.
// Nothing written can break the file: a line break in a value becomes a
// space, and a key or section name that would read back as something else
// is refused.
// A file that exists but cannot be read (another owner, no read permission,
// no descriptor left) reads as the defaults and is never written: the write
// would rebuild it from nothing. Such a write changes nothing and raises
// nothing; the notice below tells the user once per file and run.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/Exceptions.h"
#include "platform/core/StringList.h"

namespace tessaro {

// "Unable to write to <file>", or "Invalid ini key ..." for a key or section
// name the file could not hold.
class EIniFileException : public Exception {
public:
    using Exception::Exception;
};

class TIniFile {
public:
    explicit TIniFile(std::string fileName) : fileName_(std::move(fileName)) {}

    const std::string& FileName() const { return fileName_; }

    std::string ReadString(const std::string& section, const std::string& ident,
                           const std::string& defaultValue) const;
    // Decimal, or hexadecimal with "$" or "0x"; outside 32 bits reads as the default.
    int32_t ReadInteger(const std::string& section, const std::string& ident,
                        int32_t defaultValue) const;
    // An integer other than 0 is true.
    bool ReadBool(const std::string& section, const std::string& ident, bool defaultValue) const;
    // "." or "," as decimal separator.
    double ReadFloat(const std::string& section, const std::string& ident,
                     double defaultValue) const;

    void WriteString(const std::string& section, const std::string& ident, const std::string& value);
    void WriteInteger(const std::string& section, const std::string& ident, int32_t value);
    void WriteBool(const std::string& section, const std::string& ident, bool value);
    // Written with "." whatever the locale.
    void WriteFloat(const std::string& section, const std::string& ident, double value);

    // The key names of Section, in file order (the list is cleared first).
    void ReadSection(const std::string& section, TStringList& strings) const;
    // The section names, in file order (the list is cleared first).
    void ReadSections(TStringList& strings) const;
    void EraseSection(const std::string& section);
    void DeleteKey(const std::string& section, const std::string& ident);
    bool SectionExists(const std::string& section) const;
    bool ValueExists(const std::string& section, const std::string& ident) const;

    // Reads the file once; until EndUpdate every read and write works on that copy.
    void BeginUpdate();
    // Writes the copy back when anything changed (raising as a write does)
    // and ends the batch either way. False when the file could not be read,
    // so nothing was written.
    bool EndUpdate();
    // Ends the batch and drops its changes.
    void CancelUpdate();
    bool Updating() const { return batch_.has_value(); }

private:
    // Readable is false for a file that exists but could not be read.
    std::vector<std::string> LoadLines(bool* readable = nullptr) const;
    void StoreLines(const std::vector<std::string>& lines);

    std::string fileName_;
    std::optional<std::vector<std::string>> batch_;
    bool batchChanged_ = false;
    bool batchReadable_ = true;
};

// A batch of writes to Ini that ends with the scope: Commit writes it, leaving
// the scope without a commit (an exception) drops it.
class TIniUpdate {
public:
    explicit TIniUpdate(TIniFile& ini) : ini_(ini) { ini_.BeginUpdate(); }
    TIniUpdate(const TIniUpdate&) = delete;
    TIniUpdate& operator=(const TIniUpdate&) = delete;
    ~TIniUpdate()
    {
        if (ini_.Updating())
            ini_.CancelUpdate();
    }
    // False when the file could not be read and was left as it was.
    bool Commit() { return ini_.EndUpdate(); }

private:
    TIniFile& ini_;
};

// Called once per file name and run when a file exists but cannot be read;
// Error is the errno of the failed open or read. Answers the notice before.
using TIniUnreadableNotice = std::function<void(const std::string& fileName, int error)>;
TIniUnreadableNotice SetIniUnreadableNotice(TIniUnreadableNotice notice);
// Forgets which files were told about, as at the start of a run.
void ResetIniUnreadableNotices();

// The open(2) the store reads files with; tests put in one that fails.
// Answers the one before; an empty function is open(2) itself.
using TIniOpenCall = std::function<int(const char* fileName, int flags)>;
TIniOpenCall SetIniOpenCall(TIniOpenCall open);

// Parses an integer as the ini store does; false when Text is not one.
bool IniTextToInt(const std::string& text, int32_t& value);
// Parses a decimal number with "." or ","; false when Text is not one.
bool IniTextToFloat(const std::string& text, double& value);
// A decimal number as the ini store writes it: up to 15 significant digits, ".".
std::string IniFloatToText(double value);

}  // namespace tessaro
