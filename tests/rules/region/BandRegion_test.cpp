/*
 * Tests the conversions between a band drawn on the 280 by 209 source view and a region in picture
 * pixels. FitPictureRect places the picture in the control, and ScaleOf turns that rectangle and
 * the picture size into the TBandScale that the other conversions take. RegionOfBand and
 * BandOfRegion go between the two spaces, and MovedRegion shifts a region by a pointer distance in
 * control pixels. The last tests write a band's view rectangle, scale and region into a record's
 * fields through TTaskBand.
 */
#include <gtest/gtest.h>

#include "rules/region/BandRegion.h"

namespace tessaro {
namespace {

// The dialogs' source view.
constexpr int kViewW = 280, kViewH = 209;

// Right and Bottom are Left plus width and Top plus height. For 1280x720 the width limits:
// 280*720/1280 = 157.5, so the height is 158 and the top is (209-158)/2 = 25.5, kept as 25, giving
// a bottom of 183. For 240x320 the height limits: 209*240/320 = 156.75, so the width is 157, at
// left 61 and right 218. A picture of no width gives an empty rectangle.
TEST(FitPictureRectTest, CentresAndScalesToFit)
{
    struct Case {
        int pw, ph;
        TRect expected;
    } cases[] = {
        {640, 480, {0, 0, 279, 209}},  // a little narrower than the control
        {320, 240, {0, 0, 279, 209}},  // scaled up as well
        {1280, 720, {0, 25, 280, 183}},  // wide: bars above and below
        {240, 320, {61, 0, 218, 209}},   // tall: bars left and right
        {280, 209, {0, 0, 280, 209}},    // exact
        {0, 480, {}},
    };
    for (const Case& c : cases) {
        const TRect r = FitPictureRect(kViewW, kViewH, c.pw, c.ph);
        EXPECT_EQ(r.Left, c.expected.Left) << c.pw << "x" << c.ph;
        EXPECT_EQ(r.Top, c.expected.Top) << c.pw << "x" << c.ph;
        EXPECT_EQ(r.Right, c.expected.Right) << c.pw << "x" << c.ph;
        EXPECT_EQ(r.Bottom, c.expected.Bottom) << c.pw << "x" << c.ph;
    }
}

// The band is first rounded half to even to whole control pixels and only then scaled. In the
// second case 0.5, 1.5, 139.5 and 104.5 become 0, 2, 140 and 104, and 2*480/209 = 4.59,
// 140*640/279 = 321.1 and 104*480/209 = 238.8 give 5, 321 and 239. In the last case the bottom is
// held at the view's bottom of 183 but the top of 190 is not, so top 165*720/158 = 752 lands below
// bottom 720, an inverted region.
TEST(RegionOfBandTest, BandsBecomePicturePixels)
{
    const TBandScale s640 = ScaleOf(FitPictureRect(kViewW, kViewH, 640, 480), 640, 480);
    const TBandScale wide = ScaleOf(FitPictureRect(kViewW, kViewH, 1280, 720), 1280, 720);
    struct Case {
        const char* what;
        TBandScale scale;
        TFloatRect band;
        TPictureRegion expected;
    } cases[] = {
        {"the whole control is the whole picture", s640, {0, 0, 280, 209}, {0, 0, 640, 480}},
        {"halves round to even", s640, {0.5, 1.5, 139.5, 104.5}, {0, 5, 321, 239}},
        {"the view's origin moves the band", wide, {0, 25, 140, 104}, {0, 0, 640, 360}},
        {"above the view clips to its top", wide, {10, 0, 50, 40}, {46, 0, 229, 68}},
        {"outside the picture: nothing left", wide, {10, 190, 50, 200}, {46, 752, 229, 720}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RegionOfBand(c.band, c.scale), c.expected) << c.what;
}

TEST(RegionOfBandTest, TypedEdgesSurviveTheBandAtViewScale)
{
    // The band placed from typed edges lands between control pixels; read
    // back through whole control pixels 620 would come out as 619.
    const TBandScale s = ScaleOf(FitPictureRect(kViewW, kViewH, 640, 480), 640, 480);
    // BandOfRegion keeps fractional control coordinates: 620*279/640 = 270.28.
    const TFloatRect band = BandOfRegion({620, 0, 640, 480}, s);
    EXPECT_NEAR(band.Left, 620 / (640.0 / 279), 1e-9);
    EXPECT_EQ(RegionOfBand(band, s).Left, 619);
}

TEST(MovedRegionTest, AMoveShiftsAllFourEdgesInPicturePixelsAndKeepsTheSize)
{
    const TBandScale hd = ScaleOf(FitPictureRect(kViewW, kViewH, 1920, 1080), 1920, 1080);
    const TBandScale s640 = ScaleOf(FitPictureRect(kViewW, kViewH, 640, 480), 640, 480);
    struct Case {
        const char* what;
        TBandScale scale;
        int pw, ph;
        TPictureRegion from;
        double dx, dy;
        TPictureRegion expected;
    } cases[] = {
        // 40 and 20 control pixels are 274.29 and 136.71 picture pixels.
        {"1280 X 720 on 1920 x 1080", hd, 1920, 1080, {0, 0, 1280, 720}, 40, 20, {274, 137, 1554, 857}},
        {"a pointer between control pixels", hd, 1920, 1080, {100, 100, 1380, 820}, 0.5, -0.5,
         {103, 97, 1383, 817}},
        {"stops at the right and bottom edges", hd, 1920, 1080, {500, 300, 1780, 1020}, 100, 100,
         {640, 360, 1920, 1080}},
        {"stops at the left and top edges", hd, 1920, 1080, {10, 5, 1290, 725}, -3, -3, {0, 0, 1280, 720}},
        {"the whole picture does not move", s640, 640, 480, {0, 0, 640, 480}, 17, -9, {0, 0, 640, 480}},
        {"along one edge it slides on", s640, 640, 480, {0, 100, 320, 300}, -5, 10, {0, 123, 320, 323}},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(MovableRegion(c.from, c.pw, c.ph)) << c.what;
        const TPictureRegion moved = MovedRegion(c.from, c.dx, c.dy, c.scale, c.pw, c.ph);
        EXPECT_EQ(moved, c.expected) << c.what;
        EXPECT_EQ(moved.Width(), c.from.Width()) << c.what;
        EXPECT_EQ(moved.Height(), c.from.Height()) << c.what;
    }
}

// A region is movable only when it is not empty and lies within 0..width and 0..height. This also
// rejects the inverted region that RegionOfBand gave for a band outside the picture.
TEST(MovedRegionTest, ARegionOffThePictureOrOfNoSizeIsNotMovedWhole)
{
    EXPECT_TRUE(MovableRegion({0, 0, 640, 480}, 640, 480));
    EXPECT_FALSE(MovableRegion({46, 752, 229, 720}, 1280, 720));  // below the picture
    EXPECT_FALSE(MovableRegion({-1, 0, 100, 100}, 640, 480));
    EXPECT_FALSE(MovableRegion({0, 0, 641, 480}, 640, 480));
    EXPECT_FALSE(MovableRegion({10, 10, 10, 50}, 640, 480));
    // Asked anyway, it stays.
    const TBandScale s = ScaleOf(FitPictureRect(kViewW, kViewH, 640, 480), 640, 480);
    EXPECT_EQ(MovedRegion({0, 0, 700, 480}, 30, 0, s, 640, 480), (TPictureRegion{0, 0, 700, 480}));
}

// ClipToView clamps each edge of the band to the displayed picture's rectangle, so the bars above
// and below are cut away.
TEST(ClipToViewTest, TheWholeControlBecomesTheDisplayedPicture)
{
    const TFloatRect b = ClipToView({0, 0, 280, 209}, {0, 25, 280, 183});
    EXPECT_EQ(b.Top, 25);
    EXPECT_EQ(b.Bottom, 183);
    EXPECT_EQ(b.Left, 0);
    EXPECT_EQ(b.Right, 280);
}

// Edges at or beyond all four picture edges count as covering, and so does one that reaches past
// them.
TEST(CoversPictureTest, OnlyTheWholePicture)
{
    EXPECT_TRUE(CoversPicture({0, 0, 640, 480}, 640, 480));
    EXPECT_TRUE(CoversPicture({-1, 0, 641, 480}, 640, 480));
    EXPECT_FALSE(CoversPicture({0, 0, 639, 480}, 640, 480));
    EXPECT_FALSE(CoversPicture({0, 1, 640, 480}, 640, 480));
}

// When the changed edge comes within 10 of the opposite one it is put 20 from it and clamped to
// 0..limit. A gap of 11 or more is kept as typed.
TEST(CropGapRuleTest, TheChangedEdgeKeepsItsDistance)
{
    struct Case {
        TCropEdge edge;
        int value, opposite, limit, expected;
    } cases[] = {
        {TCropEdge::Left, 635, 640, 640, 620},
        {TCropEdge::Right, 5, 0, 640, 20},
        {TCropEdge::Right, 15, 10, 640, 30},
        {TCropEdge::Left, 629, 640, 640, 629},   // 11 apart: kept
        {TCropEdge::Left, 630, 640, 640, 620},   // 10 apart: moved
        {TCropEdge::Top, 470, 480, 480, 460},
        {TCropEdge::Bottom, 10, 0, 480, 20},
        {TCropEdge::Left, 12, 15, 640, 0},       // right - 20 is below 0
        {TCropEdge::Right, 630, 625, 640, 640},  // left + 20 is past the picture
        {TCropEdge::Bottom, 100, 60, 480, 100},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CropEdgeAfterGapRule(c.edge, c.value, c.opposite, c.limit), c.expected)
            << int(c.edge) << " " << c.value << " vs " << c.opposite;
}

// A task's band fields as a record holds them.
struct TBandFields {
    int32_t viewLeft = 0, viewTop = 0, viewRight = 0, viewBottom = 0;
    double scaleX = 0, scaleY = 0;
    int32_t left = 0, top = 0, right = 0, bottom = 0;
    // The test reads the fields of f back after StoreBandView and StoreBandRegion, so the writes
    // made through the returned TTaskBand must reach these fields.
    TTaskBand Band()
    {
        return {viewLeft, viewTop, viewRight, viewBottom, scaleX, scaleY, left, top, right, bottom};
    }
};

// An empty region, one of zero width or zero height, starts the band over the whole view. Any
// other region, even a one-pixel or inverted one, starts from the view band already stored in the
// record. The scale of 2.0 in the record plays no part in the result.
TEST(StartBandTest, ATaskWithoutARegionStartsOverTheWholeView)
{
    const TRect whole{0, 0, kViewW, kViewH};
    const TRect kept{20, 30, 140, 104};
    struct Case {
        const char* what;
        TPictureRegion region;
        TRect expected;
    } cases[] = {
        {"no region yet", {0, 0, 0, 0}, whole},
        {"no width", {50, 10, 50, 200}, whole},
        {"no height", {10, 60, 300, 60}, whole},
        {"a region", {10, 20, 300, 200}, kept},
        {"one pixel", {0, 0, 1, 1}, kept},
        // Only an empty region counts as none; an inverted one keeps its band.
        {"inverted", {300, 200, 10, 20}, kept},
    };
    for (const Case& c : cases) {
        TBandFields f{kept.Left, kept.Top, kept.Right, kept.Bottom, 2.0, 2.0,
                      c.region.Left, c.region.Top, c.region.Right, c.region.Bottom};
        const TRect r = StartBand(f.Band(), whole);
        EXPECT_EQ((TPictureRegion{r.Left, r.Top, r.Right, r.Bottom}),
                  (TPictureRegion{c.expected.Left, c.expected.Top, c.expected.Right, c.expected.Bottom}))
            << c.what;
    }
}

TEST(StoreBandTest, TheViewAndTheRegionGoToTheirOwnFields)
{
    TBandFields f{1, 2, 3, 4, 9, 9, 5, 6, 7, 8};
    StoreBandView(f.Band(), {10.5, 11.5, 139.5, 104.4});
    // Halves to even; the scale and region stay.
    EXPECT_EQ((TPictureRegion{f.viewLeft, f.viewTop, f.viewRight, f.viewBottom}), (TPictureRegion{10, 12, 140, 104}));
    EXPECT_EQ((TPictureRegion{f.left, f.top, f.right, f.bottom}), (TPictureRegion{5, 6, 7, 8}));
    EXPECT_EQ(f.scaleX, 9);

    StoreBandRegion(f.Band(), {{0, 0, 279, 209}, 640.0 / 279, 480.0 / 209}, {0, 0, 320, 240});
    EXPECT_EQ((TPictureRegion{f.left, f.top, f.right, f.bottom}), (TPictureRegion{0, 0, 320, 240}));
    EXPECT_DOUBLE_EQ(f.scaleX, 640.0 / 279);
    EXPECT_DOUBLE_EQ(f.scaleY, 480.0 / 209);
    // The band in control pixels stays as the view put it.
    EXPECT_EQ((TPictureRegion{f.viewLeft, f.viewTop, f.viewRight, f.viewBottom}), (TPictureRegion{10, 12, 140, 104}));
}

}  // namespace
}  // namespace tessaro
