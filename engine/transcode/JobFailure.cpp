/*
 * Reads what stat reports about a job's local file and turns FFmpeg error codes into one line a
 * person can act on. LocalFileFacts leaves its result unknown for names with a pass-through
 * prefix, unless IsUnicodeUrl accepts them, and for files stat cannot read. The cause functions
 * test the code against the AVERROR forms of errno values in a fixed order. When none matches,
 * they fall back to a sentence carrying the library's own error text. OutputWriteCause also
 * reports through its flag whether the disk or quota ran out.
 */
#include "engine/transcode/JobFailure.h"

#include <sys/stat.h>

#include <cerrno>

#include "engine/io/FFmpegFileName.h"
#include "engine/loader/FFmpegApi.h"
#include "platform/core/Format.h"

namespace tessaro {

TFileFacts LocalFileFacts(const std::string& fileName)
{
    TFileFacts facts;
    if (!PassThroughPrefix(fileName).empty() && !IsUnicodeUrl(fileName))
        return facts;
    // The stat goes to the name as the engine would open it, after the same conversion
    // ToFFmpegFileName applies.
    const std::string path = FFmpegFileNameToWide(ToFFmpegFileName(fileName));
    struct stat st {};
    // A failed stat returns the defaults with Known still false.
    if (::stat(path.c_str(), &st) != 0)
        return facts;
    facts.Known = true;
    facts.Device = st.st_dev;
    facts.Inode = st.st_ino;
    facts.Size = static_cast<int64_t>(st.st_size);
    // Seconds and nanoseconds combine into one nanosecond count: 12 s and 500 ns give 12000000500.
    facts.ModifiedNs = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    return facts;
}

std::string FolderOf(const std::string& fileName)
{
    // Only '/' separates: "a/b/c.mp4" gives "a/b", "/c.mp4" gives "/", and "c.mp4" gives ".".
    const size_t slash = fileName.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : fileName.substr(0, slash);
}

std::string InputOpenCause(int errorCode)
{
    if (errorCode == AVERROR(ENOENT))
        return "the file does not exist";
    // Three codes for data no demuxer accepts share one message.
    if (errorCode == AVERROR_INVALIDDATA || errorCode == AVERROR_DEMUXER_NOT_FOUND || errorCode == AVERROR(EILSEQ))
        return "the file holds no media this program can read";
    return Format("the file cannot be read (%s)", ff::ErrorText(errorCode));
}

std::string OutputOpenCause(int errorCode, const std::string& folder)
{
    // Space and quota are tested first, so both read as a full disk.
    if (errorCode == AVERROR(ENOSPC) || errorCode == AVERROR(EDQUOT))
        return Format("the disk is full (no space is left in %s)", folder);
    if (errorCode == AVERROR(ENOENT) || errorCode == AVERROR(ENOTDIR))
        return Format("the folder %s does not exist", folder);
    if (errorCode == AVERROR(EACCES) || errorCode == AVERROR(EPERM) || errorCode == AVERROR(EROFS))
        return Format("the folder %s is not writable (%s)", folder, ff::ErrorText(errorCode));
    if (errorCode == AVERROR(ENAMETOOLONG))
        return Format("the name is too long for the folder %s", folder);
    if (errorCode == AVERROR(EEXIST))
        return Format("a file of that name appeared in %s meanwhile", folder);
    return Format("the file cannot be made in %s (%s)", folder, ff::ErrorText(errorCode));
}

std::string OutputWriteCause(int errorCode, const std::string& folder, bool& diskFull)
{
    // The flag is written on every call, so it is false afterwards for any other code.
    diskFull = errorCode == AVERROR(ENOSPC) || errorCode == AVERROR(EDQUOT);
    if (diskFull)
        return Format("the disk is full (no space is left in %s)", folder);
    return Format("writing the file in %s failed (%s)", folder, ff::ErrorText(errorCode));
}

}  // namespace tessaro
