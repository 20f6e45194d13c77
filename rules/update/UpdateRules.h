// The rules of the update check that need no network and no window: reading
// the version and the update description "up.txt", the destination folder
// lines, the file names taken from URLs and the text of "Update.dat".
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace tessaro {

// The most "up.txt" may hold: a version, a message and a short file list.
inline constexpr size_t kUpdateListLimit = 16 * 1024;

// A version: digits with at most one decimal separator, "." or "," whatever
// the locale, blanks around it allowed; 0 for anything else.
double ReadVersionNumber(const std::string& text);

struct TUpdateFile {
    std::string Url;
    std::string FolderLine;  // as listed: its first 8 characters are a tag
};

struct TUpdateNews {
    double Version = 0;
    bool HasDownload = false;  // the "<download>" marker was found
    std::string Message;       // what the user is shown
    bool HasLink = false;      // a notice with a web page: no file list
    std::string Link;
    std::vector<TUpdateFile> Files;  // complete URL and folder pairs only
    bool Ended = false;              // the list ended with its "<end>" line
};

// Reads "up.txt"; CR LF line ends read like LF.
TUpdateNews ParseUpdateNews(std::string text);

// The folder below the program folder that a folder line names, with a
// trailing "/" ("" for the program folder itself); none when it holds a ".."
// element, a drive or starts at a root.
std::optional<std::string> FolderOfLine(const std::string& folderLine);
// The URL's last part, the file's name; none when it cannot be a plain name.
std::optional<std::string> FileNameOfUrl(const std::string& url);

// "Update.dat": the program's file name, then each target path, CR LF after each.
std::string UpdateListText(const std::string& programName, const std::vector<std::string>& targets);

// An address of a web page: "http://" or "https://" and a host.
bool IsWebAddress(const std::string& text);

}  // namespace tessaro
