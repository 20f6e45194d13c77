// Why a job failed, when the engine can tell: beside the error's own message,
// one line a person can act on (the input is gone, the disk is full ...), and
// what the file facts of an input were when its task was set up.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>

namespace tessaro {

enum class TFailureKind {
    fkNone,
    fkInput,     // the input is missing, unreadable, or not the file that was planned
    fkOutput,    // the output file cannot be made in its folder
    fkDiskFull,  // the disk under an output filled up while it was written
    fkWrite,     // writing an output failed otherwise
    fkEncoder,   // an encoder refused its settings
};

struct TJobFailure {
    TFailureKind Kind = TFailureKind::fkNone;
    std::string Cause;  // one line, e.g. "the disk is full (no space is left in /media/x)"
};

// A local file as it was seen at one moment; a later look that differs tells
// that the file was replaced, emptied or cut meanwhile.
struct TFileFacts {
    bool Known = false;
    dev_t Device = 0;
    ino_t Inode = 0;
    int64_t Size = 0;
    int64_t ModifiedNs = 0;
    bool operator==(const TFileFacts&) const = default;
};

// The facts of the file a name (as the caller gave it) stands for; unknown
// for a name the engine does not open as a local file (a network URL).
TFileFacts LocalFileFacts(const std::string& fileName);

// "the file does not exist", "the file cannot be read (Permission denied)" ...:
// the cause of an input's open error (an FFmpeg error code).
std::string InputOpenCause(int errorCode);
// The cause of an output that could not be opened or created in Folder
// (an FFmpeg error code, AVERROR(errno) for the system's).
std::string OutputOpenCause(int errorCode, const std::string& folder);
// The cause of a write error of an output in Folder; sets DiskFull when the
// disk (or the user's quota) ran out of room.
std::string OutputWriteCause(int errorCode, const std::string& folder, bool& diskFull);
// The folder part of a file name ("." for a bare name).
std::string FolderOf(const std::string& fileName);

}  // namespace tessaro
