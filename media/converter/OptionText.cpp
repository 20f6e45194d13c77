/*
 * Splits option text into lower-cased name and raw value pairs and sorts names into application
 * groups. ForEachOptionLine re-splits the whole text on each call and hands on only one group's
 * lines, so a caller applies the text in several passes, one per group.
 */
#include "media/converter/OptionText.h"

namespace tessaro {
namespace {

// Leading and trailing characters up to and including the blank go.
std::string TrimControls(const std::string& text)
{
    size_t begin = 0, end = text.size();
    // Bytes up to 0x20 count as blank, so tabs, CR, LF and other control bytes are trimmed too.
    while (begin < end && static_cast<unsigned char>(text[begin]) <= ' ')
        ++begin;
    while (end > begin && static_cast<unsigned char>(text[end - 1]) <= ' ')
        --end;
    return text.substr(begin, end - begin);
}

std::string LowerAscii(std::string text)
{
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return text;
}

}  // namespace

TOptionGroup OptionGroupOf(const std::string& name)
{
    if (name == "newvideo" || name == "newaudio" || name == "newsubtitle")
        return ogNewStreams;
    if (name == "apre" || name == "vpre" || name == "spre")
        return ogPresets;
    if (name == "acodec" || name == "vcodec" || name == "scodec")
        return ogCodecs;
    if (name == "s")
        return ogFrameSize;
    if (name == "vfilters")
        return ogFilters;
    return ogOther;
}

std::vector<TOptionLine> SplitOptionText(const std::string& text)
{
    const std::string trimmed = TrimControls(text);
    // CR LF, a lone CR and "<CRLF>" all become one LF.
    std::string unified;
    unified.reserve(trimmed.size());
    for (size_t i = 0; i < trimmed.size(); ++i) {
        char c = trimmed[i];
        if (c == '\r') {
            unified += '\n';
            if (i + 1 < trimmed.size() && trimmed[i + 1] == '\n')
                ++i;
        } else {
            unified += c;
        }
    }
    static const std::string marker = "<CRLF>";
    // Runs after the CR pass, so a "<CRLF>" followed by a real line break yields an empty line.
    for (size_t pos = unified.find(marker); pos != std::string::npos; pos = unified.find(marker, pos + 1))
        unified.replace(pos, marker.size(), "\n");

    std::vector<TOptionLine> lines;
    size_t start = 0;
    while (start < unified.size()) {
        size_t lf = unified.find('\n', start);
        std::string line = unified.substr(start, lf == std::string::npos ? std::string::npos : lf - start);
        start = lf == std::string::npos ? unified.size() : lf + 1;
        // Split at the first '=' only: "vf=a=b" gives name "vf" and value "a=b"; a line without
        // '=' gets an empty value.
        size_t eq = line.find('=');
        if (eq == std::string::npos)
            lines.push_back({LowerAscii(line), ""});
        else
            lines.push_back({LowerAscii(line.substr(0, eq)), line.substr(eq + 1)});
    }
    // E.g. "VCodec=mpeg4\r\ns=640x480" yields {"vcodec","mpeg4"} and {"s","640x480"}; an empty
    // line gives an empty name.
    return lines;
}

void ForEachOptionLine(const std::string& text, int group,
                       const std::function<void(const std::string& name, const std::string& value)>& apply)
{
    for (const TOptionLine& line : SplitOptionText(text))
        if (OptionGroupOf(line.Name) == group)
            apply(line.Name, line.Value);
}

}  // namespace tessaro
