/*
 * Decides which files "Add Folder" takes from one folder level, reading it with opendir and
 * readdir. Hidden names are skipped. A file is kept when its extension passes the media test and
 * stat reports a regular file, and full paths come back sorted. The extension test tries a
 * substring search in the packed list first, then the camera list, then the caller's written
 * types, all compared lower-cased.
 */
#include "rules/tasks/FolderScan.h"

#include <algorithm>
#include <cctype>
#include <dirent.h>
#include <sys/stat.h>

#include <string_view>

namespace tessaro {
namespace {

constexpr const char* kMediaExtensions =
    "*.avi*.avm*.avs|*.mpg*.mpeg*.m1v*.mp2*.dat|*.wmv*.wm*.asf|*.vob|*.dvr-ms|*.rm*.rmvb|*.flv|*.mov|"
    "*.mp4*.3gp*.mkv*.ogm*.ts*.tp*.ifo*.nsv*.mp3*.aac*.wav*.wma*.cda*.flac*.m4a*.mid*.mka*.mp2*.mpa*.mpc*"
    ".ape*.ofr*.ogg*.ra*.wv*.tta*.ac3*.dts";

// What cameras, phones and the web write beside the types of that list; the
// engine converts them all.
constexpr const char* kCameraExtensions[] = {".m4v", ".mts", ".m2ts", ".opus", ".webm", ".ogv"};

std::string Lower(std::string text)
{
    // The cast to unsigned char keeps tolower defined for bytes above 127.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

}  // namespace

bool IsRegularFile(const std::string& path)
{
    struct stat st {};
    // stat follows links, so a link to a regular file passes and a dangling link fails.
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool IsMediaExtension(const std::string& fileName, const std::vector<std::string>& written)
{
    // A dot before the last slash belongs to a folder: "dir.x/file" has no extension.
    const size_t dot = fileName.find_last_of('.');
    const size_t slash = fileName.find_last_of('/');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return false;
    const std::string ext = Lower(fileName.substr(dot));
    // Substring match: ".mp" and ".v" are found inside the list and pass.
    if (std::string_view(kMediaExtensions).find(ext) != std::string_view::npos)
        return true;
    for (const char* camera : kCameraExtensions)
        if (ext == camera)
            return true;
    // Written entries are lower-cased too, so ".MKV" matches "a.mkv".
    return std::any_of(written.begin(), written.end(), [&ext](const std::string& w) { return Lower(w) == ext; });
}

std::vector<std::string> MediaFilesInFolder(const std::string& folder, const std::vector<std::string>& written)
{
    std::vector<std::string> files;
    std::string base = folder;
    if (base.empty() || base.back() != '/')
        base += '/';
    DIR* dir = ::opendir(base.c_str());
    // A missing or unreadable folder gives an empty list, not an error.
    if (!dir)
        return files;
    while (dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        // The dot test also drops the "." and ".." entries.
        if (name.empty() || name[0] == '.')
            continue;
        const std::string path = base + name;
        if (IsMediaExtension(name, written) && IsRegularFile(path))
            files.push_back(path);
    }
    ::closedir(dir);
    // Byte order, so "B.mp4" sorts before "a.mp4".
    std::sort(files.begin(), files.end());
    return files;
}

}  // namespace tessaro
