#include "rules/profiles/FormatCatalogue.h"

#include <algorithm>
#include <charconv>
#include <cstdint>

#include "rules/profiles/Profiles.h"

namespace tessaro {
namespace {

struct DamagedCatalogue {};

// The text after the first ">" up to the next "<".
std::string LineValue(const std::string& line)
{
    size_t open = line.find('>');
    std::string rest = open == std::string::npos ? line : line.substr(open + 1);
    size_t close = rest.find('<');
    return close == std::string::npos ? std::string() : rest.substr(0, close);
}

template <typename Int>
Int ParseNumber(const std::string& value)
{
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
        if (index_ >= lines_.Count())
            throw DamagedCatalogue{};
        return lines_[index_];
    }
    bool Has(const char* tag) const { return Current().find(tag) != std::string::npos; }
    std::string Value() const { return LineValue(Current()); }
    template <typename Int>
    Int Number() const
    {
        return ParseNumber<Int>(Value());
    }
    void Advance(int times = 1) { index_ += times; }

private:
    const TStringList& lines_;
    int index_ = 1;  // line 0 is the header
};

TFormat ReadProduct(LineCursor& at)
{
    TFormat p;
    std::vector<std::string> head = QuotedValues(at.Current());
    p.Id = ParseNumber<int32_t>(head[0]);
    p.Extension = head[1];
    p.FormatTag = head[2];
    p.IconName = head[3];
    p.CategoryId = ParseNumber<int32_t>(head[4]);

    at.Advance();
    p.Name = at.Value();
    at.Advance(2);
    p.Description = at.Value();
    for (std::string* list : {&p.SizeList, &p.FrameRateList, &p.VideoBitrateList,
                              &p.AudioBitrateList, &p.SampleRateList, &p.ChannelsList}) {
        at.Advance();
        *list = at.Value();
    }

    at.Advance();
    if (at.Has("<AudioEnclist>")) {
        p.AudioEnclist = at.Value();
        at.Advance();
    }
    if (at.Has("<AudioEnclist/>"))
        at.Advance();
    if (at.Has("<VideoEnclist>")) {
        p.VideoEnclist = at.Value();
        at.Advance();
    }
    if (at.Has("<VideoEnclist/>"))
        at.Advance();

    // The line after the encoder lists opens the defaults and is passed over.
    at.Advance();
    p.Width = at.Number<int32_t>();
    at.Advance(2);
    p.Height = at.Number<int32_t>();
    at.Advance();
    p.VideoBitrate = at.Number<int64_t>();
    at.Advance();
    // Thousandths of a frame per second: 29970 is 29.97.
    p.FrameRate = static_cast<double>(at.Number<int64_t>()) / 1000;
    at.Advance();
    p.SampleRate = at.Number<int64_t>();
    at.Advance();
    p.AudioBitrate = at.Number<int64_t>();
    at.Advance();
    p.Channels = at.Number<int32_t>();
    at.Advance();
    p.Interpolation = at.Number<int32_t>();
    at.Advance();
    p.ResizeStyle = at.Number<int32_t>();
    at.Advance();
    p.Zoom = at.Number<int32_t>();

    at.Advance();
    if (at.Has("<AudioEncoder>")) {
        p.AudioEncoder = at.Value();
        at.Advance();
    }
    if (at.Has("<AudioEncoder/>"))
        at.Advance();
    if (at.Has("<VideoEncoder>")) {
        p.VideoEncoder = at.Value();
        at.Advance();
    }
    if (at.Has("<VideoEncoder/>"))
        at.Advance();
    if (at.Has("<Norm>")) {
        p.Norm = at.Number<int32_t>();
        at.Advance();
    }
    if (at.Has("<Formate>")) {
        p.Formate = at.Number<int32_t>();
        at.Advance();
    }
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
        while (!at.Has("</Product>"))
            read.push_back(ReadProduct(at));
    } catch (const DamagedCatalogue&) {
        return false;
    }
    products.insert(products.end(), read.begin(), read.end());
    return true;
}

void SortProfilesByCategory(std::vector<TFormat>& profiles)
{
    std::stable_sort(profiles.begin(), profiles.end(),
                     [](const TFormat& a, const TFormat& b) { return a.CategoryId < b.CategoryId; });
}

void RenumberCategories(std::vector<TFormat>& profiles)
{
    int32_t counter = 1;
    int32_t remembered = 0;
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
    ClearProfiles();
    TStringList lines;
    std::vector<TFormat> products;
    if (!lines.LoadFromFile(fileName) || !ParseFormatCatalogue(lines, products) || products.empty())
        return false;
    SortProfilesByCategory(products);
    RenumberCategories(products);
    Profiles = std::move(products);
    LastBuiltinProfile = static_cast<int32_t>(Profiles.size()) - 1;
    return true;
}

}  // namespace tessaro
