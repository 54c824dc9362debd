/*
 * Checks which addresses VornURLOpener::open hands on, using a subclass that records them in place
 * of starting a browser.
 */
#include "vornkit/system/VornURLOpener.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class RecordingOpener final : public VornURLOpener {
public:
    std::vector<std::string> opened;

protected:
    // Returns true so that a false result from open() can come only from its own check.
    bool openChecked(const std::string& url) override
    {
        opened.push_back(url);
        return true;
    }
};

TEST(VornURLOpenerTest, HandsOnOnlyWebAddresses)
{
    struct Case {
        const char* url;
        bool opens;
    };
    // The scheme is matched without regard to case, a host is required, and spaces or line breaks
    // are refused.
    const Case cases[] = {
        {"https://example.com/login", true},
        {"http://127.0.0.1:8080/cb?state=x", true},
        {"HTTPS://Example.com", true},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"vornquery://connect?host=db", false},
        {"https://", false},
        {"https:///path-only", false},
        {"https://exa mple.com", false},
        {"https://example.com/\n", false},
        {"", false},
    };
    for (const auto& c : cases) {
        RecordingOpener opener;
        EXPECT_EQ(opener.open(c.url), c.opens) << c.url;
        // A refused address must not reach openChecked at all, so the result alone is not enough.
        EXPECT_EQ(opener.opened.size(), c.opens ? 1U : 0U) << c.url;
    }
}

} // namespace
