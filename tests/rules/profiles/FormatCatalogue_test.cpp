/*
 * Checks how the format catalogue file fills the global Profiles list. Products are sorted stably
 * by category and the categories are renumbered, LastBuiltinProfile is set to the last index, and
 * every field is copied. A damaged or missing file clears Profiles, sets LastBuiltinProfile to -1
 * and returns false. Each test writes its text into a fresh folder from ProfileFolderTest before
 * reading.
 */
#include "rules/profiles/FormatCatalogue.h"

#include <gtest/gtest.h>

#include "rules/profiles/ProfileCatalogue.h"
#include "rules/profiles/Profiles.h"
#include "support/ProfileTestSupport.h"

namespace tessaro {
namespace {

using test::CatalogueText;
using test::ProductText;
using test::SampleProduct;

class FormatCatalogueTest : public test::ProfileFolderTest {
protected:
    // Writes the text as format.dat in the test folder and returns the reader's result.
    bool Read(const std::string& text)
    {
        WriteFile("format.dat", text);
        return ReadFormatCatalogue(PathOf("format.dat"));
    }
};

TEST_F(FormatCatalogueTest, ProductsAreSortedStablyAndRenumbered)
{
    ProductText first = SampleProduct(10, 3, "First three");
    first.frameRateMilli = 25000;
    ProductText one = SampleProduct(11, 1, "The one");
    one.encoderLists = false;
    one.frameRateMilli = 23976;
    ProductText second = SampleProduct(12, 3, "Second three");
    second.frameRateMilli = 29970;
    ProductText seven = SampleProduct(13, 7, "Seven");
    // Categories 3, 1, 3, 7 sort stably to 1, 3, 3, 7, which keeps First before Second, and
    // renumber to 1, 2, 2, 3.
    ASSERT_TRUE(Read(CatalogueText({first, one, second, seven})));

    struct Expected {
        const char* name;
        int32_t category;
        double frameRate;
    };
    const Expected expected[] = {
        {"The one", 1, 23.976},
        {"First three", 2, 25},
        {"Second three", 2, 29.97},
        {"Seven", 3, 25},
    };
    ASSERT_EQ(Profiles.size(), std::size(expected));
    // There are four products, so the last built-in index is 3.
    EXPECT_EQ(LastBuiltinProfile, 3);
    for (size_t i = 0; i < std::size(expected); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(Profiles[i].Name, expected[i].name);
        EXPECT_EQ(Profiles[i].CategoryId, expected[i].category);
        // Frame rates are written in thousandths, so 23976 reads as 23.976.
        EXPECT_DOUBLE_EQ(Profiles[i].FrameRate, expected[i].frameRate);
    }

    // Without encoder lists the lists are empty and the numbers still line up.
    const TFormat& noLists = Profiles[0];
    EXPECT_EQ(noLists.AudioEnclist, "");
    EXPECT_EQ(noLists.VideoEnclist, "");
    EXPECT_EQ(noLists.Width, 320);
    EXPECT_EQ(noLists.Height, 240);
    EXPECT_EQ(noLists.Zoom, 3);
    EXPECT_EQ(noLists.VideoEncoder, "x264");
}

TEST_F(FormatCatalogueTest, EveryFieldOfAProductIsTaken)
{
    ProductText t = SampleProduct(42, 1, "PlayBook H.264 (*.mp4)");
    t.frameRateMilli = 29970;
    // Shows the bitrate is read as a 64-bit value and not cut to 32 bits.
    t.p.VideoBitrate = 3000000000LL;  // beyond 32 bits
    ASSERT_TRUE(Read(CatalogueText({t})));
    ASSERT_EQ(Profiles.size(), 1u);
    const TFormat& p = Profiles[0];
    const TFormat& e = t.p;
    EXPECT_EQ(p.Id, 42);
    EXPECT_EQ(p.Extension, e.Extension);
    EXPECT_EQ(p.FormatTag, e.FormatTag);
    EXPECT_EQ(p.IconName, e.IconName);
    EXPECT_EQ(p.CategoryId, 1);
    EXPECT_EQ(p.Name, e.Name);
    EXPECT_EQ(p.Description, e.Description);
    EXPECT_EQ(p.SizeList, e.SizeList);
    EXPECT_EQ(p.FrameRateList, e.FrameRateList);
    EXPECT_EQ(p.VideoBitrateList, e.VideoBitrateList);
    EXPECT_EQ(p.AudioBitrateList, e.AudioBitrateList);
    EXPECT_EQ(p.SampleRateList, e.SampleRateList);
    EXPECT_EQ(p.ChannelsList, e.ChannelsList);
    EXPECT_EQ(p.AudioEnclist, e.AudioEnclist);
    EXPECT_EQ(p.VideoEnclist, e.VideoEnclist);
    EXPECT_EQ(p.Width, e.Width);
    EXPECT_EQ(p.Height, e.Height);
    EXPECT_EQ(p.VideoBitrate, 3000000000LL);
    EXPECT_DOUBLE_EQ(p.FrameRate, 29.97);
    EXPECT_EQ(p.SampleRate, e.SampleRate);
    EXPECT_EQ(p.AudioBitrate, e.AudioBitrate);
    EXPECT_EQ(p.Channels, e.Channels);
    EXPECT_EQ(p.Interpolation, e.Interpolation);
    EXPECT_EQ(p.ResizeStyle, e.ResizeStyle);
    EXPECT_EQ(p.AudioEncoder, e.AudioEncoder);
    EXPECT_EQ(p.VideoEncoder, e.VideoEncoder);
    EXPECT_EQ(p.Norm, e.Norm);
    EXPECT_EQ(p.Formate, e.Formate);
}

TEST_F(FormatCatalogueTest, OptionalDefaultsMayBeLeftOutOrEmpty)
{
    ProductText bare = SampleProduct(1, 1, "Bare");
    // This product is written without the optional lines, so its encoders read as empty and Norm
    // and Formate read as 0.
    bare.optionalLines = false;
    ProductText audio = SampleProduct(2, 2, "Audio");
    audio.p.Width = 0;
    audio.p.Height = 0;
    std::string text = CatalogueText({bare, audio});
    // The second product states its empty lists and encoders in the short form.
    auto replace = [&text](const std::string& from, const std::string& to) {
        // rfind takes the last match, so only the second product, Audio, is altered.
        size_t at = text.rfind(from);
        ASSERT_NE(at, std::string::npos) << from;
        text.replace(at, from.size(), to);
    };
    replace("<VideoEnclist>x264,mpeg4</VideoEnclist>", "<VideoEnclist/>");
    replace("<VideoEncoder>x264</VideoEncoder>", "<VideoEncoder/>");
    // Drops the Norm line, newline included, so Norm must fall back to 0.
    replace("<Norm>1</Norm>\n", "");
    ASSERT_TRUE(Read(text));
    ASSERT_EQ(Profiles.size(), 2u);
    EXPECT_EQ(Profiles[0].AudioEncoder, "");
    EXPECT_EQ(Profiles[0].VideoEncoder, "");
    EXPECT_EQ(Profiles[0].Norm, 0);
    EXPECT_EQ(Profiles[0].Formate, 0);
    EXPECT_EQ(Profiles[1].AudioEnclist, "aac");
    EXPECT_EQ(Profiles[1].VideoEnclist, "");
    EXPECT_EQ(Profiles[1].Width, 0);
    EXPECT_EQ(Profiles[1].AudioEncoder, "aac");
    EXPECT_EQ(Profiles[1].VideoEncoder, "");
    EXPECT_EQ(Profiles[1].Norm, 0);
    // Formate comes after the dropped Norm and still reads its own value.
    EXPECT_EQ(Profiles[1].Formate, 4);
}

TEST_F(FormatCatalogueTest, ValueIsTheTextBetweenTheFirstTagEndAndTheNextTag)
{
    ProductText t = SampleProduct(1, 1, "x");
    std::string text = CatalogueText({t});
    // 14 is the length of "<Name>x</Name>", so the whole element becomes text with no tags.
    text.replace(text.find("<Name>x</Name>"), 14, "plain name without tags");
    // 13 is the length of "<Description>". The added attribute shows that the value starts after
    // the first '>' of the tag.
    text.replace(text.find("<Description>"), 13, "<Description class=\"a\">");
    ASSERT_TRUE(Read(text));
    EXPECT_EQ(Profiles[0].Name, "");  // no "<": empty
    EXPECT_EQ(Profiles[0].Description, "Description of x");
}

// A damaged catalogue text and the words that name its test.
struct DamagedCase {
    const char* what;
    std::string text;
};

class DamagedCatalogueTest : public FormatCatalogueTest,
                             public ::testing::WithParamInterface<DamagedCase> {};

std::string Good()
{
    return CatalogueText({SampleProduct(1, 1, "a"), SampleProduct(2, 2, "b")});
}

// Replaces the first match of from. The text must contain it.
std::string Replaced(std::string text, const std::string& from, const std::string& to)
{
    text.replace(text.find(from), from.size(), to);
    return text;
}

// Each text breaks one rule. The cases are a missing header or product, a value that is not a
// whole number (the frame rate must be whole thousandths), too few attributes on a product line,
// no closing marker, or a file cut off before the second product's Zoom.
const DamagedCase kDamaged[] = {
    {"empty file", ""},
    {"header only", "<Product version=\"1\">\n"},
    {"no product", "<Product version=\"1\">\n</Product>\n"},
    {"width not a number", Replaced(Good(), "<Width>320</Width>", "<Width>wide</Width>")},
    {"empty height", Replaced(Good(), "<Height>240</Height>", "<Height></Height>")},
    {"frame rate with a point", Replaced(Good(), "<FrameRate>25000", "<FrameRate>25.000")},
    {"category not a number", Replaced(Good(), "CategoryId=\"1\"", "CategoryId=\"one\"")},
    {"norm not a number", Replaced(Good(), "<Norm>1</Norm>", "<Norm>pal</Norm>")},
    {"product line short of values", Replaced(Good(), " IconName=\"ICON_MP4\" CategoryId=\"1\"", "")},
    {"no end marker", Replaced(Good(), "</Product>\n", "")},
    {"cut in a product", Good().substr(0, Good().find("<Zoom>", Good().find("<Name>b</Name>")))},
};

TEST_P(DamagedCatalogueTest, ReadsAsMissing)
{
    // A leftover entry shows that a failed read clears Profiles rather than keeping old data.
    Profiles.push_back(TFormat{});
    EXPECT_FALSE(Read(GetParam().text));
    EXPECT_TRUE(Profiles.empty());
    EXPECT_EQ(LastBuiltinProfile, -1);
}

INSTANTIATE_TEST_SUITE_P(Catalogue, DamagedCatalogueTest, ::testing::ValuesIn(kDamaged),
                         [](const auto& info) {
                             std::string name = info.param.what;
                             // Test names may hold only letters, digits and underscores, so every
                             // other character becomes '_'. The cast keeps isalnum defined for
                             // negative chars.
                             for (char& c : name)
                                 if (!isalnum(static_cast<unsigned char>(c)))
                                     c = '_';
                             return name;
                         });

// With no format.dat, both the file reader and the folder loader fail and leave Profiles empty.
TEST_F(FormatCatalogueTest, MissingFileReadsAsMissing)
{
    EXPECT_FALSE(ReadFormatCatalogue(PathOf("format.dat")));
    EXPECT_FALSE(LoadProfileCatalogue(Folder()));
    EXPECT_TRUE(Profiles.empty());
}

// The first category keeps its number and each later change of category adds one, closing gaps.
// For example, 1, 1, 2, 5, 5, 12 becomes 1, 1, 2, 3, 3, 4, and a lone 4 stays 4.
TEST(RenumberCategories, KeepsTheFirstCategoryAndCountsUpFromIt)
{
    struct Case {
        std::vector<int32_t> in;
        std::vector<int32_t> out;
    };
    const Case cases[] = {
        {{1, 3, 3, 7}, {1, 2, 2, 3}},
        {{1, 1, 2, 5, 5, 12}, {1, 1, 2, 3, 3, 4}},
        {{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}},
        {{4}, {4}},
    };
    for (const Case& c : cases) {
        std::vector<TFormat> profiles;
        for (int32_t category : c.in)
            profiles.push_back(TFormat{.CategoryId = category});
        RenumberCategories(profiles);
        std::vector<int32_t> out;
        for (const TFormat& p : profiles)
            out.push_back(p.CategoryId);
        EXPECT_EQ(out, c.out);
    }
}

}  // namespace
}  // namespace tessaro
