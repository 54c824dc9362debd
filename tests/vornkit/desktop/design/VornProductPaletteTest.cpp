/*
 * Pins palette names, ground colours, accents and glass colours to literal values or to a second
 * table, so that changing one side alone fails. Names are written out and read back over the whole
 * palette list, and the decimal stops are recomputed from the 8-bit colours. The tests keep
 * nothing between them, so they can run in any order.
 */
#include "vornkit/desktop/design/VornProductPalette.h"

#include <cmath>
#include <string>

#include <gtest/gtest.h>

#include "vornkit/desktop/design/VornGlassTokens.h"

namespace {

// Scales, rounds to a whole number and scales back: 71 / 255 = 0.27843 becomes 278.43, then 278,
// then 0.278.
double roundedToThree(double value)
{
    return std::round(value * 1000.0) / 1000.0;
}

TEST(VornProductPaletteTest, ReadsOnlyExactCaseNames)
{
    EXPECT_EQ(VornProductPalettes::fromRaw("deepEmerald"), VornProductPalette::deepEmerald);
    // Wrong case, a bare prefix, an empty string and a trailing space must all fail, so the lookup
    // may not trim, fold case or match partly.
    for (const char* other : {"DeepEmerald", "deepEmer", "", "deepemerald", "deepEmerald "})
        EXPECT_FALSE(VornProductPalettes::fromRaw(other).has_value()) << other;
    for (const VornProductPalette palette : VornProductPalettes::allCases)
        EXPECT_EQ(VornProductPalettes::fromRaw(VornProductPalettes::rawValue(palette)), palette);
}

TEST(VornProductPaletteTest, ListsTheNinePalettesInDeclarationOrder)
{
    const auto& all = VornProductPalettes::allCases;
    EXPECT_EQ(all.front(), VornProductPalette::deepViolet);
    EXPECT_EQ(all.back(), VornProductPalette::deepCyan);
    // One joined string checks spelling, order and number at once; the loop leaves a space after
    // the last name too, hence the one ending the expected text.
    std::string names;
    for (const VornProductPalette palette : all)
        names += std::string(VornProductPalettes::rawValue(palette)) + " ";
    EXPECT_EQ(names, "deepViolet deepCrimson deepAmber deepEmerald deepCobalt deepIndigo deepAbyss deepCoral deepCyan ");
}

// The decimal stops are written out separately from the hex colours; both tables must describe the same ground.
TEST(VornProductPaletteTest, DecimalStopsAreTheGroundColoursRoundedToThreePlaces)
{
    for (const VornProductPalette palette : VornProductPalettes::allCases) {
        const VornGroundStops stops = VornProductPalettes::groundStops(palette);
        const auto decimals = VornProductPalettes::rgbStops(palette);
        const QColor colours[] = {stops.topLeft, stops.middle, stops.bottomRight};
        for (std::size_t i = 0; i < 3; ++i) {
            SCOPED_TRACE(std::string(VornProductPalettes::rawValue(palette)) + " stop " + std::to_string(i));
            EXPECT_DOUBLE_EQ(decimals[i].r, roundedToThree(colours[i].red() / 255.0));
            EXPECT_DOUBLE_EQ(decimals[i].g, roundedToThree(colours[i].green() / 255.0));
            EXPECT_DOUBLE_EQ(decimals[i].b, roundedToThree(colours[i].blue() / 255.0));
            EXPECT_EQ(colours[i].alpha(), 255);
        }
        // Lightest top left, darkest bottom right.
        EXPECT_GT(stops.topLeft.lightness(), stops.middle.lightness());
        // QColor gives lightness as a whole number and the comparison is strict, so stops that
        // round to the same lightness fail.
        EXPECT_GT(stops.middle.lightness(), stops.bottomRight.lightness());
    }
}

TEST(VornProductPaletteTest, AccentsMatchTheirTokensAndTheHexInitialiser)
{
    using VornProductPalettes::accentColor;
    EXPECT_EQ(accentColor(VornProductPalette::deepEmerald), vornColorFromHex(0x47E6C1, 1.0));
    // The top byte of the hex value is ignored: with 0xFF, 0x01 or nothing there, opacity comes
    // from the second argument alone.
    EXPECT_EQ(vornColorFromHex(0xFF47E6C1, 1.0), vornColorFromHex(0x47E6C1, 1.0));
    EXPECT_EQ(vornColorFromHex(0x0147E6C1, 1.0), accentColor(VornProductPalette::deepEmerald));
    EXPECT_EQ(accentColor(VornProductPalette::deepViolet), VornGlassTokens::accentViolet());
    EXPECT_EQ(accentColor(VornProductPalette::deepCyan), VornGlassTokens::accentCyan());
    EXPECT_EQ(accentColor(VornProductPalette::deepEmerald).rgb(), qRgb(71, 230, 193));

    const QColor translucent = vornColorFromHex(0x102030, 0.5);
    EXPECT_EQ(translucent.red(), 0x10);
    EXPECT_EQ(translucent.green(), 0x20);
    EXPECT_EQ(translucent.blue(), 0x30);
    // Tight enough to reject opacity cut to 8 bits: 128 / 255 = 0.50196 is off by almost 0.002.
    EXPECT_NEAR(translucent.alphaF(), 0.5, 0.001);
}

TEST(VornGlassTokensTest, WhiteTokensAreWhiteAtTheirOpacityAndStable)
{
    struct Case {
        const QColor& (*token)();
        double opacity;
    };
    using namespace VornGlassTokens;
    for (const Case c : {Case{surface1, 0.06}, Case{surface2, 0.10}, Case{surface3, 0.16}, Case{borderSubtle, 0.14},
             Case{borderStrong, 0.28}, Case{textPrimary, 0.96}, Case{textSecondary, 0.72}, Case{textMuted, 0.50}}) {
        const QColor& first = c.token();
        // Two calls must return the same object, not just equal colours, so a caller can hold on
        // to the reference.
        EXPECT_EQ(&first, &c.token());
        EXPECT_EQ(first.rgb() & 0xFFFFFFu, 0xFFFFFFu);
        // An opacity of 0.06 squeezed into 8 bits would be 15 / 255 = 0.0588 and fail here.
        EXPECT_NEAR(first.alphaF(), c.opacity, 0.0001);
    }
    EXPECT_EQ(success().rgba(), qRgba(62, 230, 168, 255));
    EXPECT_EQ(warning().rgba(), qRgba(255, 184, 77, 255));
    EXPECT_EQ(danger().rgba(), qRgba(255, 100, 124, 255));
}

} // namespace

TEST(VornGlassTokensTest, StyleSheetColoursCarryTheirOpacityToThreePlaces)
{
    struct Case {
        QColor colour;
        const char* css;
    };
    // The three places also show lost precision: from an 8-bit alpha, 0.10 would print as 0.102
    // and 0.50 as 0.502.
    for (const Case& c : {Case{QColor(1, 2, 3), "rgba(1, 2, 3, 1.000)"}, Case{QColor(0, 0, 0, 0), "rgba(0, 0, 0, 0.000)"},
                          Case{VornGlassTokens::surface2(), "rgba(255, 255, 255, 0.100)"},
                          Case{VornGlassTokens::textMuted(), "rgba(255, 255, 255, 0.500)"},
                          Case{VornGlassTokens::danger(), "rgba(255, 100, 124, 1.000)"}}) {
        EXPECT_EQ(VornGlassTokens::css(c.colour).toStdString(), c.css);
    }
}
