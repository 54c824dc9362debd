/*
 * Checks the retry order of text recognition and the handling of missing results against a
 * scripted engine, so no picture is really analysed. A test loads FakeVisionEngine with attempts,
 * calls VornVisionServices with it, then reads back the recorded requests and the returned lines.
 * gtest builds a new fixture for each test, so scripts and records do not carry over. The last
 * test passes no engine and checks that a null QImage is refused.
 */
#include "vornkit/desktop/vision/VornVisionServices.h"

#include <deque>
#include <functional>

#include <gtest/gtest.h>

#include "vornkit/desktop/vision/VornVisionError.h"

namespace {

using Level = VornTextRecognitionRequest::Level;

// Answers each recognition attempt from a script, in order, and records what was asked.
class FakeVisionEngine final : public VornVisionEngine {
public:
    using Attempt = std::function<std::vector<VornTextObservation>()>;

    std::vector<VornTextObservation> recognizeText(const VornRGBAImage&, const VornTextRecognitionRequest& request) override
    {
        // Recorded before anything can throw, so failed attempts count too.
        requests.push_back(request);
        if (attempts.empty()) {
            // Throwing keeps an unscripted attempt from looking like a picture without text.
            throw std::logic_error("more attempts than scripted");
        }
        // Taken off the script before it runs, because the attempt may throw. Popping afterwards
        // would leave a failed attempt at the front to answer the next request as well.
        auto attempt = std::move(attempts.front());
        attempts.pop_front();
        return attempt();
    }

    std::optional<VornFeaturePrint> featurePrint(const VornRGBAImage&) override { return print; }

    std::optional<QPointF> translationalRegistration(const VornRGBAImage&, const VornRGBAImage&) override
    {
        return translation;
    }

    static Attempt failing(const std::string& detail)
    {
        // The return type must be spelled out: a body that only throws would be deduced as void
        // and would not fit Attempt.
        return [detail]() -> std::vector<VornTextObservation> {
            throw VornVisionError(VornVisionError::Case::recognitionFailed, detail);
        };
    }

    static Attempt succeeding(std::vector<VornTextObservation> observations)
    {
        return [observations] { return observations; };
    }

    std::deque<Attempt> attempts;
    std::vector<VornTextRecognitionRequest> requests;
    // Empty until a test sets it, which stands for an engine that produced no print.
    std::optional<VornFeaturePrint> print;
    std::optional<QPointF> translation;
};

VornTextObservation observation(std::vector<VornTextObservation::Candidate> candidates, QRectF box = {0.1, 0.2, 0.3, 0.4})
{
    return VornTextObservation{box, std::move(candidates)};
}

struct AttemptShape {
    Level level;
    bool cpuOnly;
};

// Reduces each request to the two settings that change between attempts, as pairs that can be
// compared with ==.
std::vector<std::pair<Level, bool>> shapes(const std::vector<VornTextRecognitionRequest>& requests)
{
    std::vector<std::pair<Level, bool>> out;
    for (const auto& request : requests) {
        out.emplace_back(request.level, request.cpuOnly);
    }
    return out;
}

class VornVisionServicesTest : public ::testing::Test {
protected:
    FakeVisionEngine engine;
    VornRGBAImage image = VornRGBAImage::filled(8, 8, 255, 255, 255);
};

TEST_F(VornVisionServicesTest, TheFirstAttemptUsesTheRequestedLevelAndOptionsOnDefaultDevices)
{
    engine.attempts = {FakeVisionEngine::succeeding({observation({{"A", 0.9F}})})};
    const auto result = VornVisionServices::recognizeText(engine, image, {"en-US", "tr"}, true);

    ASSERT_EQ(engine.requests.size(), 1u);
    const auto& request = engine.requests[0];
    EXPECT_EQ(request.level, Level::accurate);
    EXPECT_FALSE(request.cpuOnly);
    EXPECT_TRUE(request.usesLanguageCorrection);
    // Language detection stays on even though the caller named languages.
    EXPECT_TRUE(request.automaticallyDetectsLanguage);
    EXPECT_EQ(request.languages, (std::vector<std::string>{"en-US", "tr"}));
    EXPECT_EQ(result.lines, (std::vector<VornOCRLine>{{"A", {0.1, 0.2, 0.3, 0.4}, 0.9F}}));
}

TEST_F(VornVisionServicesTest, WhenTheDefaultAttemptFailsTheProcessorOnlyAttemptAnswersWithoutError)
{
    engine.attempts = {FakeVisionEngine::failing("1"), FakeVisionEngine::succeeding({observation({{"B", 0.5F}})})};
    const auto result = VornVisionServices::recognizeText(engine, image, {}, true);

    // The retry keeps the requested level and changes only the device.
    EXPECT_EQ(shapes(engine.requests), (std::vector<std::pair<Level, bool>>{{Level::accurate, false}, {Level::accurate, true}}));
    EXPECT_EQ(result.fullText(), "B");
}

TEST_F(VornVisionServicesTest, TheThirdAttemptIsFastOnTheProcessorAndOnlyItsErrorIsThrown)
{
    for (const bool accurate : {true, false}) {
        SCOPED_TRACE(accurate);
        // Both rounds share one engine. The script is used up by three attempts, but the records
        // of the first round would otherwise still be there.
        engine.requests.clear();
        engine.attempts = {FakeVisionEngine::failing("first"), FakeVisionEngine::failing("second"),
                           FakeVisionEngine::failing("third")};
        try {
            (void)VornVisionServices::recognizeText(engine, image, {}, accurate);
            ADD_FAILURE() << "no error";
        } catch (const VornVisionError& e) {
            EXPECT_EQ(e.detail(), "third");
        }
        const Level asked = accurate ? Level::accurate : Level::fast;
        // When fast was asked for, the second and third attempts are the same request, yet all
        // three are still made.
        EXPECT_EQ(shapes(engine.requests),
                  (std::vector<std::pair<Level, bool>>{{asked, false}, {asked, true}, {Level::fast, true}}));
    }
}

TEST_F(VornVisionServicesTest, TheThirdAttemptsResultIsReturned)
{
    engine.attempts = {FakeVisionEngine::failing("1"), FakeVisionEngine::failing("2"),
                       FakeVisionEngine::succeeding({observation({{"fast", 0.3F}})})};
    EXPECT_EQ(VornVisionServices::recognizeText(engine, image, {}, true).fullText(), "fast");
}

TEST_F(VornVisionServicesTest, TakesEachObservationsBestCandidateAndSkipsThoseWithout)
{
    // The second observation has no candidates and gives no line, and "4" loses to the more
    // confident "A", so three observations become two lines.
    engine.attempts = {FakeVisionEngine::succeeding({
        observation({{"A", 0.8F}, {"4", 0.2F}}, {0.1, 0.6, 0.2, 0.2}),
        observation({}),
        observation({{"B", 0.7F}}, {0.1, 0.2, 0.2, 0.2}),
    })};
    const auto result = VornVisionServices::recognizeText(engine, image, {}, false);

    ASSERT_EQ(result.lines.size(), 2u);
    EXPECT_EQ(result.lines[0], (VornOCRLine{"A", {0.1, 0.6, 0.2, 0.2}, 0.8F}));
    EXPECT_EQ(result.lines[1], (VornOCRLine{"B", {0.1, 0.2, 0.2, 0.2}, 0.7F}));
    EXPECT_EQ(result.fullText(), "A\nB");
}

TEST_F(VornVisionServicesTest, NoTextGivesNoLinesAndAnEmptyFullText)
{
    // One scripted attempt that finds nothing, not an empty script, which would throw.
    engine.attempts = {FakeVisionEngine::succeeding({})};
    const auto result = VornVisionServices::recognizeText(engine, image, {}, true);
    EXPECT_TRUE(result.lines.empty());
    EXPECT_EQ(result.fullText(), "");
}

TEST_F(VornVisionServicesTest, AFeaturePrintThatIsNotProducedIsErrorCodeOne)
{
    try {
        (void)VornVisionServices::featurePrint(engine, image);
        ADD_FAILURE() << "no error";
    } catch (const VornVisionError& e) {
        // The first half leaves the engine without a print; the literals fix the code, domain and
        // text that callers see.
        EXPECT_EQ(e.code(), 1);
        EXPECT_STREQ(VornVisionError::domain, "VornVisionServices");
        EXPECT_EQ(e.description(), "Could not compute image feature print.");
    }
    engine.print = VornFeaturePrint(std::vector<float>{1.0F, 0.0F});
    EXPECT_EQ(VornVisionServices::featurePrint(engine, image), *engine.print);
}

TEST_F(VornVisionServicesTest, NoAlignmentGivesExactlyZero)
{
    const QPointF none = VornVisionServices::translationalOffset(engine, image, image);
    // Checked by coordinate, since comparing whole points would let tiny values pass as zero.
    EXPECT_EQ(none.x(), 0.0);
    EXPECT_EQ(none.y(), 0.0);
    engine.translation = QPointF(-3, 4);
    // A found translation comes back as the engine gave it, with no change of sign.
    EXPECT_EQ(VornVisionServices::translationalOffset(engine, image, image), QPointF(-3, 4));
}

TEST_F(VornVisionServicesTest, ANullImageIsRefused)
{
    EXPECT_THROW((void)VornVisionServices::recognizeText(QImage(), {}, true), VornVisionError);
    EXPECT_THROW((void)VornVisionServices::featurePrint(QImage()), VornVisionError);
}

} // namespace
