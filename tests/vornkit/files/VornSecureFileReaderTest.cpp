/*
 * Exercises reading a file into zero-padded secure memory against real files in a temporary home:
 * what a successful read returns, and which error case each refusal carries. Refusals come as a
 * thrown VornFileReadError, which caseOf turns into a value the tests can compare. Two tests also
 * measure elapsed time, because a refusal has to come before a blocking open or a long read.
 */
#include "vornkit/files/VornSecureFileReader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>

#include <gtest/gtest.h>

#include "VornTestEnvironment.h"

namespace {

class VornSecureFileReaderTest : public VornTempHomeTest {};

void writeFile(const std::filesystem::path& path, std::string_view bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Reaching the end means no error was thrown. The recorded failure is what fails the test then,
// since the returned systemFailure might equal the expected case.
VornFileReadError::Case caseOf(const std::filesystem::path& path, std::uint64_t limit)
{
    try {
        (void)VornSecureFileReader::read(path, limit);
    } catch (const VornFileReadError& error) {
        return error.errorCase();
    }
    ADD_FAILURE() << path << " was read";
    return VornFileReadError::Case::systemFailure;
}

} // namespace

TEST_F(VornSecureFileReaderTest, ReadsTheWholeFileFollowedByZeroPadding)
{
    const auto path = makeFolder("f") / "vault";
    writeFile(path, std::string_view("envelope\0bytes", 14));
    const VornPaddedSecureBytes bytes = VornSecureFileReader::read(path, 100, 64);
    ASSERT_EQ(bytes.size(), 14u);
    EXPECT_EQ(std::string(bytes.bytes().begin(), bytes.bytes().end()), std::string("envelope\0bytes", 14));
    EXPECT_EQ(bytes.padding(), 64u);
    // The padding lies past size(), so looking at these 64 bytes is in bounds only because the
    // read above asked for 64.
    const std::uint8_t* end = bytes.bytes().data() + bytes.size();
    EXPECT_TRUE(std::all_of(end, end + 64, [](std::uint8_t b) { return b == 0; }));

    // Opening the stream truncates the old 14 bytes. An empty file is a valid read of size 0, not
    // an error.
    writeFile(path, "");
    EXPECT_EQ(VornSecureFileReader::read(path, 100).size(), 0u);
}

TEST_F(VornSecureFileReaderTest, RefusesAnythingButARegularFileWithoutReadingOrBlocking)
{
    const auto folder = makeFolder("f");
    const auto fifo = folder / "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(caseOf(fifo, 1 << 20), VornFileReadError::Case::notRegularFile); // no writer: would block
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
    EXPECT_EQ(caseOf("/dev/zero", 1 << 20), VornFileReadError::Case::notRegularFile);
    EXPECT_EQ(caseOf(folder, 1 << 20), VornFileReadError::Case::notRegularFile);
    EXPECT_EQ(caseOf(folder / "missing", 1 << 20), VornFileReadError::Case::systemFailure);
}

TEST_F(VornSecureFileReaderTest, RefusesATooLargeFileFromItsSizeBeforeReading)
{
    // A sparse 2 GB file: reading it would take seconds and a gigabyte; the size alone refuses it.
    const auto path = makeFolder("f") / "huge";
    {
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
        ASSERT_GE(fd, 0);
        // Extends the empty file to 2147483648 bytes without writing data. The off_t operand
        // matters, as 2 << 30 does not fit a 32-bit int.
        ASSERT_EQ(::ftruncate(fd, off_t{2} << 30), 0);
        ::close(fd);
    }
    const auto started = std::chrono::steady_clock::now();
    try {
        (void)VornSecureFileReader::read(path, std::uint64_t{1} << 30);
        ADD_FAILURE() << "read a 2 GB file";
    } catch (const VornFileReadError& error) {
        EXPECT_EQ(error.errorCase(), VornFileReadError::Case::tooLarge);
        EXPECT_EQ(error.size(), std::uint64_t{2} << 30);
        EXPECT_EQ(error.limit(), std::uint64_t{1} << 30);
        EXPECT_NE(std::string(error.what()).find("too large"), std::string::npos) << error.what();
    }
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(2));
    // The limit is inclusive: 5 bytes are refused at limit 4 and read at limit 5.
    writeFile(path, "12345");
    EXPECT_EQ(caseOf(path, 4), VornFileReadError::Case::tooLarge);
    EXPECT_EQ(VornSecureFileReader::read(path, 5).size(), 5u);
}
