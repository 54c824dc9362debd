/*
 * Checks VornSemVer from reading text to judging an upgrade. Text goes through fromText, which
 * returns an empty value on failure, or parse, which throws a VornSemVerError. The constructor
 * floors negative parts at zero, but JSON decoding does not, so later steps must cope with
 * negative parts. Bumps and transition checks then work on the three numbers, with the arithmetic
 * held inside the 64-bit range.
 */
#include "vornkit/version/VornSemVer.h"

#include <limits>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "vornkit/json/VornJson.h"
#include "vornkit/version/VornSemVerError.h"

namespace {

// Goes through the flooring constructor, so it cannot build a version with a negative part.
VornSemVer v(std::int64_t major, std::int64_t minor, std::int64_t patch)
{
    return VornSemVer(major, minor, patch);
}

} // namespace

TEST(VornSemVerTest, ParsesLenientlyButOnlyThreeWholeParts)
{
    struct Case {
        const char* input;
        std::optional<VornSemVer> expected;
    };
    // White space is dropped at the outer ends only, then one v or V. Each part may have a sign
    // and leading zeros, so "-0" reads as 0, but "-1" is refused and not floored. A part above
    // 9223372036854775807 is refused too, not held at the limit.
    const Case cases[] = {
        {"1.2.3", v(1, 2, 3)},
        {"v1.2.3", v(1, 2, 3)},
        {"V1.2.3", v(1, 2, 3)},
        {" 1.2.3\n", v(1, 2, 3)},
        {"\tv1.2.3 ", v(1, 2, 3)},
        {"01.02.03", v(1, 2, 3)},
        {"+1.2.3", v(1, 2, 3)},
        {"1.-0.3", v(1, 0, 3)},
        {"0.0.0", v(0, 0, 0)},
        {"9223372036854775807.0.1", v(std::numeric_limits<std::int64_t>::max(), 0, 1)},
        {"9223372036854775808.0.1", std::nullopt},
        {"vv1.2.3", std::nullopt},
        {"1.2", std::nullopt},
        {"1.2.3.4", std::nullopt},
        {"1..3", std::nullopt},
        {"1.2.", std::nullopt},
        {"1.2.-1", std::nullopt},
        {"1.2.3-beta", std::nullopt},
        {"1.2.3+build", std::nullopt},
        {"1. 2.3", std::nullopt},
        {"1.2.+", std::nullopt},
        {"1.2.++3", std::nullopt},
        {"", std::nullopt},
        {"v", std::nullopt},
        {"a.b.c", std::nullopt},
        {"1.2.３", std::nullopt}, // a full-width digit is not a base-10 digit here
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input);
        EXPECT_EQ(VornSemVer::fromText(c.input), c.expected);
    }
}

TEST(VornSemVerTest, ParseFailureQuotesTheInputUntrimmed)
{
    try {
        (void)VornSemVer::parse(" bad ");
        // FAIL records the failure and returns from the test, so a parse that wrongly succeeds
        // does not pass unnoticed.
        FAIL() << "parsed";
    } catch (const VornSemVerError& error) {
        EXPECT_EQ(error.errorCase(), VornSemVerError::Case::invalidFormat);
        EXPECT_EQ(error.description(), "Invalid SemVer 2.0.0 string: ' bad ' (expected MAJOR.MINOR.PATCH).");
        EXPECT_EQ(error, VornSemVerError::invalidFormat(" bad "));
    }
    EXPECT_EQ(VornSemVer::parse("v2.0.1"), v(2, 0, 1));
}

TEST(VornSemVerTest, FloorsOrdersDescribesAndBumps)
{
    EXPECT_EQ(v(-3, 2, -1), v(0, 2, 0));
    // Parts compare as numbers: 9 is below 10, although "10" sorts before "9" as text.
    EXPECT_LT(v(1, 9, 9), v(1, 10, 0));
    EXPECT_LT(v(1, 2, 3), v(2, 0, 0));
    EXPECT_EQ(v(1, 10, 0).description(), "1.10.0");

    const VornSemVer base = v(1, 2, 3);
    // A build bump leaves all three parts alone, because the build number is not part of this
    // type.
    EXPECT_EQ(base.bumped(VornVersionBumpKind::build), v(1, 2, 3));
    EXPECT_EQ(base.bumped(VornVersionBumpKind::patch), v(1, 2, 4));
    EXPECT_EQ(base.bumped(VornVersionBumpKind::minor), v(1, 3, 0));
    EXPECT_EQ(base.bumped(VornVersionBumpKind::major), v(2, 0, 0));
}

TEST(VornSemVerTest, JsonKeepsDecodedPartsAsTheyAre)
{
    const auto decoded = nlohmann::json::parse(R"({"major":-1,"minor":0,"patch":0})").get<VornSemVer>();
    EXPECT_EQ(decoded.major, -1);
    // A bump does floor its result: -1.0.0 becomes 0.1.0, not -1.1.0.
    EXPECT_EQ(decoded.bumped(VornVersionBumpKind::minor), v(0, 1, 0));
    EXPECT_EQ(nlohmann::json(v(1, 2, 3)).dump(), R"({"major":1,"minor":2,"patch":3})");
    // A missing part and a fractional one both fail with the project's own error type; neither is
    // filled in or rounded.
    EXPECT_THROW((void)nlohmann::json::parse(R"({"major":1,"minor":2})").get<VornSemVer>(), VornJson::Error);
    EXPECT_THROW((void)nlohmann::json::parse(R"({"major":1,"minor":2,"patch":2.5})").get<VornSemVer>(),
                 VornJson::Error);
}

TEST(VornSemVerTest, BumpKindsAreStoredByName)
{
    EXPECT_EQ(nlohmann::json(VornVersionBumpKind::minor).dump(), R"("minor")");
    EXPECT_EQ(nlohmann::json("major").get<VornVersionBumpKind>(), VornVersionBumpKind::major);
    // Names match by exact case.
    EXPECT_THROW((void)nlohmann::json("Major").get<VornVersionBumpKind>(), VornJson::Error);
    // The raw lookup reports an unknown name as an empty value, where JSON decoding throws.
    EXPECT_EQ(vornVersionBumpKindFromRaw("hotfix"), std::nullopt);
}

TEST(VornSemVerTest, TransitionsFollowThePolicy)
{
    using Kind = VornVersionBumpKind;
    using Error = VornSemVerError;
    // One step from the fixed version 1.2.3. An empty expected means that the step is allowed, and
    // text is then unused.
    struct Case {
        VornSemVer to;
        Kind kind;
        std::optional<Error> expected;
        std::string text;
    };
    const VornSemVer from = v(1, 2, 3);
    // In these rows the first part that changes decides between the errors. If it falls, the step
    // is a downgrade; if it rises by more than one, a jump. From 1.2.3, 1.3.5 raises minor by one
    // but does not reset patch to 0, so it is a mismatch and not a jump. An unchanged version
    // passes only as a build bump.
    const Case cases[] = {
        {v(1, 2, 4), Kind::patch, std::nullopt, ""},
        {v(1, 3, 0), Kind::minor, std::nullopt, ""},
        {v(2, 0, 0), Kind::major, std::nullopt, ""},
        {v(1, 2, 3), Kind::build, std::nullopt, ""},
        {v(1, 2, 2), Kind::patch, Error::downgradeNotAllowed("1.2.3", "1.2.2"),
         "Version downgrade blocked: 1.2.3 -> 1.2.2."},
        {v(0, 9, 9), Kind::major, Error::downgradeNotAllowed("1.2.3", "0.9.9"),
         "Version downgrade blocked: 1.2.3 -> 0.9.9."},
        {v(1, 4, 0), Kind::minor, Error::multiStepJumpBlocked("1.2.3", "1.4.0"),
         "Multi-step version jump blocked by ZarquelOn policy: 1.2.3 -> 1.4.0. Only +1 increments are permitted."},
        {v(1, 2, 9), Kind::patch, Error::multiStepJumpBlocked("1.2.3", "1.2.9"),
         "Multi-step version jump blocked by ZarquelOn policy: 1.2.3 -> 1.2.9. Only +1 increments are permitted."},
        {v(3, 0, 0), Kind::major, Error::multiStepJumpBlocked("1.2.3", "3.0.0"),
         "Multi-step version jump blocked by ZarquelOn policy: 1.2.3 -> 3.0.0. Only +1 increments are permitted."},
        {v(1, 3, 5), Kind::minor, Error::unexpectedBumpKind(Kind::minor, "1.2.3", "1.3.5"),
         "Transition 1.2.3 -> 1.3.5 does not match requested 'minor' bump."},
        {v(2, 5, 0), Kind::major, Error::unexpectedBumpKind(Kind::major, "1.2.3", "2.5.0"),
         "Transition 1.2.3 -> 2.5.0 does not match requested 'major' bump."},
        {v(1, 2, 4), Kind::minor, Error::unexpectedBumpKind(Kind::minor, "1.2.3", "1.2.4"),
         "Transition 1.2.3 -> 1.2.4 does not match requested 'minor' bump."},
        {v(1, 2, 3), Kind::patch, Error::unexpectedBumpKind(Kind::patch, "1.2.3", "1.2.3"),
         "Transition 1.2.3 -> 1.2.3 does not match requested 'patch' bump."},
    };
    for (const auto& c : cases) {
        // The kind belongs in the trace because 1.2.3 and 1.2.4 each appear twice with different
        // kinds.
        SCOPED_TRACE(c.to.description() + " " + std::string(rawValue(c.kind)));
        if (!c.expected) {
            EXPECT_NO_THROW(VornSemVer::validateTransition(from, c.to, c.kind));
            continue;
        }
        try {
            VornSemVer::validateTransition(from, c.to, c.kind);
            // Unlike FAIL, this does not leave the test, so the remaining rows still run.
            ADD_FAILURE() << "allowed";
        } catch (const VornSemVerError& error) {
            EXPECT_EQ(error, *c.expected);
            EXPECT_EQ(error.description(), c.text);
            EXPECT_EQ(std::string(error.what()), c.text);
        }
    }
}

TEST(VornSemVerTest, TransitionFromDecodedNegativePartsDoesNotOverflow)
{
    VornSemVer from;
    // Set directly on the field, since the constructor would floor it to zero. The distance from
    // the smallest to the largest value does not fit in 64 signed bits, so a plain subtraction
    // would overflow, which is undefined behaviour in C++.
    from.major = std::numeric_limits<std::int64_t>::min();
    const VornSemVer to = v(std::numeric_limits<std::int64_t>::max(), 0, 0);
    EXPECT_THROW(VornSemVer::validateTransition(from, to, VornVersionBumpKind::major), VornSemVerError);
    // The largest part does not wrap around when bumped.
    EXPECT_EQ(to.bumped(VornVersionBumpKind::major).major, std::numeric_limits<std::int64_t>::max());
}
