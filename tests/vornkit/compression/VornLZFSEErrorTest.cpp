/*
 * Checks the log line and the English and Turkish texts of each listed LZFSE error case. An error
 * is built from a case, a byte position and a detail, and vornErrorTexts turns it into the triple
 * that is compared with the expected one.
 */
#include "vornkit/compression/VornLZFSEError.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "VornErrorTexts.h"
#include "VornTestEnvironment.h"

namespace {

class VornLZFSEErrorTextsTest : public VornTempHomeTest {};

} // namespace

TEST_F(VornLZFSEErrorTextsTest, EveryCaseHasItsLogLineAndTexts)
{
    using C = VornLZFSEError::Case;
    const std::string damagedEn = "The compressed data is damaged.";
    const std::string damagedTr = "Sıkıştırılmış veri bozuk.";
    struct Case {
        VornLZFSEError error;
        VornErrorTexts expected;
    };
    // Position and detail appear only in the log line. An empty detail leaves no brackets behind,
    // the largest 64-bit position must print unsigned and in full, and a detail that looks like a
    // placeholder must come out unchanged.
    const std::vector<Case> cases = {
        {{C::truncated, 12, ""},
         {"LZFSE: truncated stream at byte 12", "The compressed data ends too early.", "Sıkıştırılmış veri erken bitiyor."}},
        {{C::unknownBlock, 0, "magic 0x1234"}, {"LZFSE: unknown block magic at byte 0 (magic 0x1234)", damagedEn, damagedTr}},
        {{C::corruptBlock, 40, ""}, {"LZFSE: corrupt block at byte 40", damagedEn, damagedTr}},
        {{C::outputTooLarge, 7, "limit 10"},
         {"LZFSE: output exceeds the limit at byte 7 (limit 10)", "The compressed data expands beyond the allowed size.",
          "Sıkıştırılmış veri izin verilen boyutun ötesine açılıyor."}},
        {{C::trailingBytes, 18446744073709551615ULL, "{detail}"},
         {"LZFSE: bytes after the end of the stream at byte 18446744073709551615 ({detail})", damagedEn, damagedTr}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected.log);
        EXPECT_EQ(vornErrorTexts(c.error), c.expected);
    }
}
