/*
 * Checks how two names are ordered while ICU's default locale is switched between several values.
 * A scoped helper sets the locale before the comparer is built and restores it when the round
 * ends, so no round affects the next.
 */
#include <string>

#include <gtest/gtest.h>
#include <unicode/uloc.h>

#include "vornkit/localization/VornNameOrder.h"

namespace {

// Sets ICU's default locale for one test and puts the old one back.
class DefaultLocale {
public:
    // Copies the old name before the change, so restoring does not depend on a pointer into ICU's
    // storage.
    explicit DefaultLocale(const char* locale) : m_saved(uloc_getDefault())
    {
        UErrorCode status = U_ZERO_ERROR;
        uloc_setDefault(locale, &status);
    }
    ~DefaultLocale()
    {
        UErrorCode status = U_ZERO_ERROR;
        uloc_setDefault(m_saved.c_str(), &status);
    }

private:
    std::string m_saved;
};

TEST(VornNameOrderTest, TheCLocaleOrdersAsTheRootRulesDo)
{
    for (const char* locale : {"en_US_POSIX", "c", "en_US", "de_DE"}) {
        SCOPED_TRACE(locale);
        const DefaultLocale scoped(locale);
        const VornNameOrder order;
        EXPECT_TRUE(order.before("\u00C9mile", "zed"));
        EXPECT_TRUE(order.before("adam", "\u00C9mile"));
        EXPECT_TRUE(order.before("bob", "Carol"));
        EXPECT_TRUE(order.before("Bob", "carol"));
        // Letter case alone makes no order; an accent does.
        EXPECT_FALSE(order.before("alpha", "Alpha"));
        EXPECT_FALSE(order.before("Alpha", "alpha"));
        EXPECT_TRUE(order.before("resume", "r\u00e9sum\u00e9"));
    }
}

TEST(VornNameOrderTest, BytesThatAreNotUTF8StillOrder)
{
    const VornNameOrder order;
    // Exactly one direction may be true, so an invalid byte gives neither a tie nor a
    // contradiction.
    EXPECT_NE(order.before("a\xff", "b"), order.before("b", "a\xff"));
}

} // namespace
