/*
 * Checks the text given for a caught exception of unknown type, passed as an exception pointer.
 * The framework's own errors give their description, other standard exceptions their what() text,
 * and everything else a fixed fallback.
 */
#include "vornkit/core/VornErrorDescription.h"

#include <stdexcept>

#include <gtest/gtest.h>

#include "vornkit/core/VornError.h"

namespace {

class DescribedError final : public VornError {
public:
    DescribedError() : VornError("log line") {}
    [[nodiscard]] std::string description() const override { return "what the user reads"; }
};

// Its description throws in turn. That second exception must not escape from the function under
// test, which is expected to fall back to "Unknown error".
class FailingDescriptionError final : public VornError {
public:
    FailingDescriptionError() : VornError("log line") {}
    [[nodiscard]] std::string description() const override { throw std::bad_alloc(); }
};

} // namespace

TEST(VornErrorDescriptionTest, EachKindOfErrorGivesItsText)
{
    const struct {
        const char* name;
        std::exception_ptr error;
        std::string expected;
    } cases[] = {
        {"an area's error speaks to the user, not the log", std::make_exception_ptr(DescribedError()),
         "what the user reads"},
        {"another exception", std::make_exception_ptr(std::runtime_error("disk full")), "disk full"},
        {"not an exception", std::make_exception_ptr(42), "Unknown error"},
        {"a description that fails", std::make_exception_ptr(FailingDescriptionError()), "Unknown error"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(vornErrorDescription(c.error), c.expected);
    }
}
