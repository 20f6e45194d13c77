// Ini files with the rules of the Windows profile calls: sections and keys are
// matched without regard to case, the file is read anew on every access and
// nothing is cached, a number that does not parse reads as the default.
// A write rewrites the whole file through a temporary file and a rename, so a
// failed write leaves the old file as it was.
#pragma once

#include <cstdint>
#include <string>

#include "platform/core/Exceptions.h"
#include "platform/core/StringList.h"

namespace tessaro {

// "Unable to write to <file>".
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

private:
    std::string fileName_;
};

// Parses an integer as the ini store does; false when Text is not one.
bool IniTextToInt(const std::string& text, int32_t& value);
// Parses a decimal number with "." or ","; false when Text is not one.
bool IniTextToFloat(const std::string& text, double& value);
// A decimal number as the ini store writes it: up to 15 significant digits, ".".
std::string IniFloatToText(double value);

}  // namespace tessaro
