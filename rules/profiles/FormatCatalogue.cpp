/*
 * Reads the built-in catalogue by position. A LineCursor walks the lines from the one after the
 * header. Each product is read as a fixed sequence of lines plus a few optional tagged ones. Any
 * missing line or bad number throws DamagedCatalogue, which ParseFormatCatalogue turns into false
 * without touching its output. ReadFormatCatalogue then sorts, renumbers and installs the products
 * as Profiles.
 */
#include "rules/profiles/FormatCatalogue.h"

#include <algorithm>
#include <charconv>
#include <cstdint>

#include "rules/profiles/Profiles.h"

namespace tessaro {
namespace {

// Thrown by every reader below on damaged input; caught only in ParseFormatCatalogue.
struct DamagedCatalogue {};

// The text after the first ">" up to the next "<".
std::string LineValue(const std::string& line)
{
    // Example: "<Name>MP4</Name>" gives "MP4"; a line with no "<" after its value gives an empty
    // string.
    size_t open = line.find('>');
    std::string rest = open == std::string::npos ? line : line.substr(open + 1);
    size_t close = rest.find('<');
    return close == std::string::npos ? std::string() : rest.substr(0, close);
}

template <typename Int>
Int ParseNumber(const std::string& value)
{
    // Blanks and tabs around the number are ignored and one leading "+" is allowed, so " +25 "
    // gives 25. An empty or blank value, leftover text or an out-of-range value throws.
    size_t first = value.find_first_not_of(" \t");
    size_t last = value.find_last_not_of(" \t");
    if (first == std::string::npos)
        throw DamagedCatalogue{};
    const char* begin = value.data() + first;
    const char* end = value.data() + last + 1;
    if (*begin == '+')
        ++begin;
    Int result{};
    auto [ptr, ec] = std::from_chars(begin, end, result);
    if (ec != std::errc() || ptr != end)
        throw DamagedCatalogue{};
    return result;
}

// Five values in double quotes.
std::vector<std::string> QuotedValues(const std::string& line)
{
    std::vector<std::string> values;
    size_t pos = 0;
    // Only the first five quoted values are taken; more are ignored, fewer throw.
    while (values.size() < 5) {
        size_t open = line.find('"', pos);
        if (open == std::string::npos)
            throw DamagedCatalogue{};
        size_t close = line.find('"', open + 1);
        if (close == std::string::npos)
            throw DamagedCatalogue{};
        values.push_back(line.substr(open + 1, close - open - 1));
        pos = close + 1;
    }
    return values;
}

class LineCursor {
public:
    explicit LineCursor(const TStringList& lines) : lines_(lines) {}

    const std::string& Current() const
    {
        // Running past the last line is how a truncated catalogue is detected.
        if (index_ >= lines_.Count())
            throw DamagedCatalogue{};
        return lines_[index_];
    }
    bool Has(const std::string& tag) const { return Current().find(tag) != std::string::npos; }
    std::string Value() const { return LineValue(Current()); }
    template <typename Int>
    Int Number() const
    {
        return ParseNumber<Int>(Value());
    }
    void Advance(int times = 1) { index_ += times; }
    // Advances, then reads the number of the new current line.
    template <typename Int>
    Int NextNumber()
    {
        Advance();
        return Number<Int>();
    }

private:
    const TStringList& lines_;
    int index_ = 1;  // line 0 is the header
};

// An optional "<Name>value" line, then an optional "<Name/>" line: each one
// present is passed; only the first gives a value.
void ReadOptionalText(LineCursor& at, const std::string& name, std::string& value)
{
    // A missing tag leaves both Value and the cursor as they were.
    if (at.Has("<" + name + ">")) {
        value = at.Value();
        at.Advance();
    }
    if (at.Has("<" + name + "/>"))
        at.Advance();
}

// An optional "<Name>number" line, passed when present.
void ReadOptionalNumber(LineCursor& at, const std::string& name, int32_t& value)
{
    if (at.Has("<" + name + ">")) {
        value = at.Number<int32_t>();
        at.Advance();
    }
}

// The product line: five values in double quotes.
void ReadProductLine(const LineCursor& at, TFormat& p)
{
    std::vector<std::string> head = QuotedValues(at.Current());
    p.Id = ParseNumber<int32_t>(head[0]);
    p.Extension = head[1];
    p.FormatTag = head[2];
    p.IconName = head[3];
    p.CategoryId = ParseNumber<int32_t>(head[4]);
}

// The name, the description and the six value lists.
void ReadTexts(LineCursor& at, TFormat& p)
{
    at.Advance();
    p.Name = at.Value();
    // Passes over one line between the name and the description.
    at.Advance(2);
    p.Description = at.Value();
    // The six list lines follow the description directly, in this fixed order.
    for (std::string* list : {&p.SizeList, &p.FrameRateList, &p.VideoBitrateList,
                              &p.AudioBitrateList, &p.SampleRateList, &p.ChannelsList}) {
        at.Advance();
        *list = at.Value();
    }
}

// The default values, from the width to the zoom.
void ReadDefaults(LineCursor& at, TFormat& p)
{
    // The current line, after the encoder lists, opens the defaults and is
    // passed over.
    p.Width = at.NextNumber<int32_t>();
    // One line between the width and the height is passed over.
    at.Advance();
    p.Height = at.NextNumber<int32_t>();
    p.VideoBitrate = at.NextNumber<int64_t>();
    // Thousandths of a frame per second: 29970 is 29.97.
    p.FrameRate = static_cast<double>(at.NextNumber<int64_t>()) / 1000;
    p.SampleRate = at.NextNumber<int64_t>();
    p.AudioBitrate = at.NextNumber<int64_t>();
    // The last four defaults come from consecutive lines, in this order.
    for (int32_t* value : {&p.Channels, &p.Interpolation, &p.ResizeStyle, &p.Zoom})
        *value = at.NextNumber<int32_t>();
}

TFormat ReadProduct(LineCursor& at)
{
    TFormat p;
    ReadProductLine(at, p);
    ReadTexts(at, p);
    // Steps past the last value list to where the optional encoder lists may stand.
    at.Advance();
    ReadOptionalText(at, "AudioEnclist", p.AudioEnclist);
    ReadOptionalText(at, "VideoEnclist", p.VideoEnclist);
    ReadDefaults(at, p);
    // Steps past the zoom line.
    at.Advance();
    ReadOptionalText(at, "AudioEncoder", p.AudioEncoder);
    ReadOptionalText(at, "VideoEncoder", p.VideoEncoder);
    ReadOptionalNumber(at, "Norm", p.Norm);
    ReadOptionalNumber(at, "Formate", p.Formate);
    // The two closing lines of the product.
    at.Advance(2);
    return p;
}

}  // namespace

bool ParseFormatCatalogue(const TStringList& lines, std::vector<TFormat>& products)
{
    std::vector<TFormat> read;
    try {
        LineCursor at(lines);
        // Each product starts where the previous one ended. The loop stops at the first current
        // line containing "</Product>"; running out of lines before that throws.
        while (!at.Has("</Product>"))
            read.push_back(ReadProduct(at));
    } catch (const DamagedCatalogue&) {
        return false;
    }
    // Appended only after every product has parsed, so a damaged file leaves Products as it was.
    products.insert(products.end(), read.begin(), read.end());
    return true;
}

void SortProfilesByCategory(std::vector<TFormat>& profiles)
{
    // stable_sort keeps the file order inside each category.
    std::stable_sort(profiles.begin(), profiles.end(),
                     [](const TFormat& a, const TFormat& b) { return a.CategoryId < b.CategoryId; });
}

void RenumberCategories(std::vector<TFormat>& profiles)
{
    int32_t counter = 1;
    int32_t remembered = 0;
    // Example: categories 1, 1, 4, 4, 9 become 1, 1, 2, 2, 3; the counter rises at each change to
    // a new category.
    for (size_t i = 1; i < profiles.size(); ++i) {
        int32_t category = profiles[i].CategoryId;
        if (category != profiles[i - 1].CategoryId && category != remembered) {
            remembered = category;
            ++counter;
        }
        if (category == remembered)
            profiles[i].CategoryId = counter;
    }
}

bool ReadFormatCatalogue(const std::string& fileName)
{
    // Runs before reading, so any failure returns with Profiles as ClearProfiles left it.
    ClearProfiles();
    TStringList lines;
    std::vector<TFormat> products;
    if (!lines.LoadFromFile(fileName) || !ParseFormatCatalogue(lines, products) || products.empty())
        return false;
    SortProfilesByCategory(products);
    RenumberCategories(products);
    Profiles = std::move(products);
    // Products is not empty here, so this index is at least 0.
    LastBuiltinProfile = static_cast<int32_t>(Profiles.size()) - 1;
    return true;
}

}  // namespace tessaro
