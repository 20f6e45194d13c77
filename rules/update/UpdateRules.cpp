/*
 * Reads the server's "up.txt" and vets what it lists, with no I/O: ParseUpdateNews yields a
 * version, a message and either a link or URL and folder pairs, which FolderOfLine and
 * FileNameOfUrl check as destinations, and UpdateListText writes the list of targets.
 */
#include "rules/update/UpdateRules.h"

#include <cctype>
#include <charconv>

namespace tessaro {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// The search resumes after the inserted text, so a replacement containing the pattern is not
// scanned again; "a\r\n\r\n" becomes "a\n\n".
std::string Replaced(std::string text, const std::string& from, const std::string& to)
{
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// The next line of Rest, dropped from it with its LF; the rest when no LF is left.
std::string TakeLine(std::string& rest, bool& last)
{
    const size_t lf = rest.find('\n');
    std::string line = rest.substr(0, lf);
    last = lf == std::string::npos;
    rest = last ? std::string() : rest.substr(lf + 1);
    return line;
}

}  // namespace

double ReadVersionNumber(const std::string& text)
{
    size_t begin = 0, end = text.size();
    while (begin < end && IsBlank(text[begin]))
        ++begin;
    while (end > begin && IsBlank(text[end - 1]))
        --end;
    // Digits with one decimal separator at most: no sign, exponent, "inf" or
    // "nan", which the library's number reading would take.
    std::string number = text.substr(begin, end - begin);
    bool digits = false, separator = false;
    // Separators become '.' for from_chars: " 4,12 " gives 4.12, while "1.2.3" or "-1" gives 0.
    for (char& c : number) {
        if (c >= '0' && c <= '9') {
            digits = true;
        } else if ((c == '.' || c == ',') && !separator) {
            separator = true;
            c = '.';
        } else {
            return 0;
        }
    }
    if (!digits)
        return 0;
    double value = 0;
    const auto [ptr, ec] = std::from_chars(number.data(), number.data() + number.size(), value);
    if (ec != std::errc() || ptr != number.data() + number.size())
        return 0;
    return value;
}

TUpdateNews ParseUpdateNews(std::string text)
{
    TUpdateNews news;
    text = Replaced(std::move(text), "\r\n", "\n");
    bool last = false;
    // The first line is the version; text keeps the rest.
    news.Version = ReadVersionNumber(TakeLine(text, last));

    const std::string marker = "<download>";
    const size_t download = text.find(marker);
    if (download == std::string::npos)
        return news;
    news.HasDownload = true;
    // The message is everything before the marker, including its line end.
    std::string message = text.substr(0, download);
    const std::string linkTag = "<link>";
    const size_t link = message.find(linkTag);
    if (link != std::string::npos) {
        // The message's last character (its LF) stays after the text before the link.
        const size_t from = link + linkTag.size();
        const size_t length = message.size() > from ? message.size() - from - 1 : 0;
        news.HasLink = true;
        news.Link = message.substr(from, length);
        news.Message = message.substr(0, link) + (message.empty() ? std::string() : message.substr(message.size() - 1));
        return news;
    }
    news.Message = message;

    // The marker and the one character after it.
    std::string rest = text.substr(download + marker.size());
    if (!rest.empty())
        rest.erase(0, 1);
    last = rest.empty();
    // Reads URL and folder lines in pairs until "<end>", which sets Ended, or the text runs out; a
    // folder line without a final LF still counts.
    while (!last) {
        std::string url = TakeLine(rest, last);
        if (url == "<end>") {
            news.Ended = true;
            break;
        }
        if (last)
            break;  // a URL without its folder line is not downloaded
        std::string folder = TakeLine(rest, last);
        news.Files.push_back({std::move(url), std::move(folder)});
    }
    return news;
}

std::optional<std::string> FolderOfLine(const std::string& folderLine)
{
    // With 8 tag characters followed by "\lib", the rest "\lib" becomes "/lib", then "lib", then
    // "lib/".
    std::string folder = folderLine.size() > 8 ? folderLine.substr(8) : std::string();
    folder = Replaced(std::move(folder), "\\", "/");
    if (!folder.empty() && folder.front() == '/')
        folder.erase(0, 1);
    if (folder.empty())
        return folder;
    if (folder.back() != '/')
        folder += '/';
    // One leading slash was already dropped, so another means the line began with two, as in
    // "\\host".
    if (folder.front() == '/')
        return std::nullopt;  // it began at a root
    size_t start = 0;
    // Checks each element between slashes: ".." anywhere, or a first element like "C:", refuses
    // the line; "." passes.
    for (size_t slash = folder.find('/'); slash != std::string::npos; slash = folder.find('/', start)) {
        const std::string element = folder.substr(start, slash - start);
        if (element == "..")
            return std::nullopt;
        if (start == 0 && element.size() == 2 && element[1] == ':')
            return std::nullopt;  // a drive
        start = slash + 1;
    }
    return folder;
}

std::optional<std::string> FileNameOfUrl(const std::string& url)
{
    const size_t slash = url.rfind('/');
    std::string name = slash == std::string::npos ? url : url.substr(slash + 1);
    if (name.empty() || name == "." || name == ".." || name.find('\\') != std::string::npos ||
        name.find('\0') != std::string::npos)
        return std::nullopt;
    return name;
}

std::string UpdateListText(const std::string& programName, const std::vector<std::string>& targets)
{
    // "prog" and {"a/b"} give "prog\r\na/b\r\n".
    std::string text = programName + "\r\n";
    for (const std::string& target : targets)
        text += target + "\r\n";
    return text;
}

bool IsWebAddress(const std::string& text)
{
    std::string lower(text.substr(0, 8));
    for (char& c : lower)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const size_t scheme = lower.rfind("https://", 0) == 0 ? 8 : lower.rfind("http://", 0) == 0 ? 7 : 0;
    return scheme != 0 && text.size() > scheme && text[scheme] != '/';
}

}  // namespace tessaro
