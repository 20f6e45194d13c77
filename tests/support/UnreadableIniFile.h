// A settings file that exists but cannot be read, as a file of another owner
// is refused: the ini store's open fails for that one name (also under root,
// whom no permission stops), and the store's notices are recorded. For the
// scope; the notices before it are forgotten.
#pragma once

#include <fcntl.h>

#include <cerrno>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/IniFile.h"

namespace tessaro::test {

class TUnreadableIniFile {
public:
    // Record: keep the notices here instead of handing them to the one before.
    TUnreadableIniFile(std::vector<std::string> fileNames, int error, bool record = true)
    {
        ResetIniUnreadableNotices();
        previousOpen_ = SetIniOpenCall([fileNames, error](const char* name, int flags) {
            for (const std::string& fileName : fileNames)
                if (fileName == name) {
                    errno = error;
                    return -1;
                }
            return ::open(name, flags);
        });
        if (record)
            previousNotice_ = SetIniUnreadableNotice(
                [this](const std::string& name, int error) { notices.emplace_back(name, error); });
        recording_ = record;
    }
    TUnreadableIniFile(const std::string& fileName, int error, bool record = true)
        : TUnreadableIniFile(std::vector<std::string>{fileName}, error, record)
    {
    }
    ~TUnreadableIniFile()
    {
        SetIniOpenCall(previousOpen_);
        if (recording_)
            SetIniUnreadableNotice(previousNotice_);
        ResetIniUnreadableNotices();
    }
    TUnreadableIniFile(const TUnreadableIniFile&) = delete;
    TUnreadableIniFile& operator=(const TUnreadableIniFile&) = delete;

    std::vector<std::pair<std::string, int>> notices;

private:
    TIniOpenCall previousOpen_;
    TIniUnreadableNotice previousNotice_;
    bool recording_ = true;
};

}  // namespace tessaro::test
