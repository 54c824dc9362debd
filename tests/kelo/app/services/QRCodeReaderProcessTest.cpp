/*
 * Checks QR code scanning in a separate reader process, from the caller's side down to the bytes
 * exchanged. Images travel to the reader as one encoded request on its standard input, and the
 * payloads come back as an encoded reply. A bad image or a broken reader must end as a typed error
 * in the caller: QRCodeError speaks of the image, QRCodeReaderError of the process. The tests use
 * the built reader or shell scripts in its place; one spawns the reader directly to look at its
 * limits, and the last exercises the protocol without a process.
 */
#include "kelo/core/services/QRCodeReaderProcess.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <sstream>
#include <thread>
#include <string>
#include <vector>

#include <QtCore/QBuffer>
#include <QtCore/QByteArray>
#include <QtGui/QImage>

#include <gtest/gtest.h>

#include "VornTestEnvironment.h"
#include "kelo/core/services/QRCodeError.h"
#include "kelo/core/services/QRCodeReaderError.h"
#include "kelo/core/services/QRCodeReaderProtocol.h"
#include "kelo/core/services/QRCodeService.h"
#include "vornkit/desktop/images/VornQImageConversion.h"
#include "vornkit/files/VornPaths.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Bytes = std::vector<std::uint8_t>;
using ReaderCase = QRCodeReaderError::Case;
// The build's reader: the test program runs from another folder, so it names the reader itself.
const fs::path readerProgram = VORNKELO_QR_READER_PATH;

// Handed to posix_spawn so that the reader starts with this program's environment. C linkage makes
// it the C library's variable although it is declared inside a namespace.
extern "C" char** environ;

// Builds whose sanitizer reserves terabytes of shadow address space run the reader without the address bound.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool shadowSanitizer = true;
#else
constexpr bool shadowSanitizer = false;
#endif

// One limit of a process as /proc/<pid>/limits gives it: soft and hard value, nothing for "unlimited".
struct Limit {
    std::optional<unsigned long long> soft;
    std::optional<unsigned long long> hard;
};

// If the process is gone or its file cannot be read, the map comes back empty. An absent limit and
// an unlimited one then look alike to the caller, which suits a loop that waits for a value to
// appear.
std::map<std::string, Limit> limitsOf(pid_t pid)
{
    std::map<std::string, Limit> limits;
    std::ifstream in("/proc/" + std::to_string(pid) + "/limits");
    std::string line;
    std::getline(in, line); // the column heads
    const auto value = [](const std::string& word) -> std::optional<unsigned long long> {
        if (word == "unlimited") {
            return std::nullopt;
        }
        return std::stoull(word);
    };
    while (std::getline(in, line)) {
        // "Max cpu time              15                   15                   seconds"
        const std::string name = line.substr(0, 26);
        // Names contain spaces, so the line is cut at the fixed width of the name column and only
        // the rest is read word by word; in the example both values are 15. A line shorter than 26
        // characters would make substr throw.
        std::istringstream rest(line.substr(26));
        std::string soft;
        std::string hard;
        if (rest >> soft >> hard) {
            // Trims the padding of the name column: in the example the last character that is not
            // a space is at index 11, so 12 characters are kept and the key is "Max cpu time".
            limits[name.substr(0, name.find_last_not_of(' ') + 1)] = {value(soft), value(hard)};
        }
    }
    return limits;
}

class QRCodeReaderProcessTest : public VornTempHomeTest {
protected:
    static Bytes encoded(const QImage& image, const char* format)
    {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        EXPECT_TRUE(image.save(&buffer, format));
        return {bytes.begin(), bytes.end()};
    }

    // Draws the payload as a QR code and encodes it as an image file in memory, so the reader gets
    // the same kind of bytes as from a real picture.
    static Bytes codeImage(const std::string& payload, const char* format = "PNG")
    {
        const auto image = QRCodeService::generateQRCodeImage(payload, 240);
        EXPECT_TRUE(image.has_value());
        return encoded(VornQImageConversion::toQImage(*image), format);
    }

    fs::path file(const std::string& name, const Bytes& bytes)
    {
        const fs::path path = root() / name;
        VornTestFiles::writeBytes(path, bytes);
        return path;
    }

    // A stand-in reader: a shell script with the given body.
    fs::path fakeReader(const std::string& body)
    {
        // The counter gives each script its own name, so that one test can use several without
        // overwriting an earlier one.
        const fs::path path = root() / ("reader-" + std::to_string(++m_fakes));
        VornTestFiles::writeText(path, "#!/bin/sh\n" + body + "\n");
        fs::permissions(path, fs::perms::owner_all);
        return path;
    }

    // Gives the case of the expected error type. Nullopt means that the scan succeeded or threw
    // something else, and the latter is also recorded as a failure, so comparing the result with a
    // case fails either way.
    template <typename Error>
    static std::optional<typename Error::Case> failure(const std::function<void()>& scan)
    {
        try {
            scan();
        } catch (const Error& error) {
            return error.errorCase();
        } catch (const std::exception& error) {
            ADD_FAILURE() << "other error: " << error.what();
        }
        return std::nullopt;
    }

private:
    int m_fakes = 0;
};

TEST_F(QRCodeReaderProcessTest, TheReaderIsLookedForOnlyBesideTheRunningProgram)
{
    // This test program has no reader beside it, while the build's reader sits in a folder above: that one is
    // not taken, nor anything else found outside the program's own folder.
    const fs::path running = VornPaths::runningProgram();
    ASSERT_FALSE(running.empty());
    // The path is given even when no file is there, as the next check confirms; the missing
    // program only shows when a scan is tried.
    EXPECT_EQ(QRCodeReaderProcess::installedProgram(), running.parent_path() / QRCodeReaderProcess::programName);
    ASSERT_FALSE(fs::exists(running.parent_path() / QRCodeReaderProcess::programName));
    // Without this reader one folder up, the refusal below would prove nothing, since there would
    // be no other program to find.
    ASSERT_TRUE(fs::is_regular_file(running.parent_path().parent_path() / QRCodeReaderProcess::programName));
    EXPECT_EQ(failure<QRCodeReaderError>([&] { (void)QRCodeReaderProcess().scanImageFile(file("code.png", codeImage("A"))); }),
              ReaderCase::readerUnavailable);
}

TEST_F(QRCodeReaderProcessTest, ReadsCodesFromFilesAndClipboardImages)
{
    const std::string uri = "otpauth://totp/ACME:ada@example.com?secret=JBFHX9CSUMMI2IFV&issuer=ACME";
    const QRCodeReaderProcess reader(readerProgram);
    EXPECT_EQ(reader.scanImageFile(file("code.png", codeImage(uri))), std::vector<std::string>{uri});
    // The payload need not be a URI, and the lossy JPEG format must not spoil the code.
    EXPECT_EQ(reader.scanImageFile(file("code.jpg", codeImage("JBFHX9CSUMMI2IFV", "JPG"))),
              std::vector<std::string>{"JBFHX9CSUMMI2IFV"});
    // The first clipboard encoding that decodes is the one scanned.
    EXPECT_EQ(reader.scanClipboardImages({Bytes{'x', 'y'}, codeImage(uri, "BMP"), codeImage("other")}),
              std::vector<std::string>{uri});
}

TEST_F(QRCodeReaderProcessTest, ImagesWithoutACodeAndNonImagesGetTheScanErrors)
{
    using Case = QRCodeError::Case;
    const QRCodeReaderProcess reader(readerProgram);
    QImage white(200, 200, QImage::Format_RGB32);
    white.fill(Qt::white);
    const Bytes text = {'o', 't', 'p', 'a', 'u', 't', 'h', ':'};
    // The same bytes fail differently by source: text in a file is an invalid image, while text
    // offered by the clipboard is an unreadable clipboard image. A clipboard without any encoding
    // has a case of its own, and a decodable image without a code gives noQRCodeFound from either
    // source.
    const struct {
        const char* name;
        std::function<void()> scan;
        Case expected;
    } cases[] = {
        {"blank file", [&] { (void)reader.scanImageFile(file("white.png", encoded(white, "PNG"))); },
         Case::noQRCodeFound},
        {"blank clipboard", [&] { (void)reader.scanClipboardImages({encoded(white, "PNG")}); }, Case::noQRCodeFound},
        {"text file", [&] { (void)reader.scanImageFile(file("text.png", text)); }, Case::invalidImage},
        {"missing file", [&] { (void)reader.scanImageFile(root() / "missing.png"); }, Case::invalidImage},
        {"folder", [&] { (void)reader.scanImageFile(root()); }, Case::invalidImage},
        {"oversized header", [&] { (void)reader.scanImageFile(VornTestFiles::dataPath("qr/huge-header.png")); },
         Case::invalidImage},
        // Offered as images but not decodable: a damaged image, or one past the decoder's limits.
        {"clipboard image that is text", [&] { (void)reader.scanClipboardImages({text}); },
         Case::clipboardImageUnreadable},
        {"clipboard image with an oversized header",
         [&] { (void)reader.scanClipboardImages({VornTestFiles::readBytes(VornTestFiles::dataPath("qr/huge-header.png"))}); },
         Case::clipboardImageUnreadable},
        {"empty clipboard", [&] { (void)reader.scanClipboardImages({}); }, Case::clipboardHasNoImage},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(failure<QRCodeError>(c.scan), c.expected) << c.name;
    }
}

TEST_F(QRCodeReaderProcessTest, AnImageThatAbortsTheDetectorFailsTheScanNotTheCaller)
{
    // This image makes the detector abort the process it runs in. That the test gets an error to
    // compare shows that the abort stayed in the child, for the file route and for the clipboard
    // route.
    const fs::path hostile = VornTestFiles::dataPath("qr/qr-library-abort.png");
    const QRCodeReaderProcess reader(readerProgram);
    EXPECT_EQ(failure<QRCodeReaderError>([&] { (void)reader.scanImageFile(hostile); }), ReaderCase::readerFailed);
    EXPECT_EQ(failure<QRCodeReaderError>([&] { (void)reader.scanClipboardImages({VornTestFiles::readBytes(hostile)}); }),
              ReaderCase::readerFailed);
    EXPECT_EQ(QRCodeReaderError(ReaderCase::readerFailed).description(),
              "The image could not be read: the image reader stopped on it.");
}

TEST_F(QRCodeReaderProcessTest, AReaderThatHangsCrashesFloodsOrGarblesIsAFailedScan)
{
    const fs::path image = file("code.png", codeImage("JBFHX9CSUMMI2IFV"));
    const auto scanWith = [&](const fs::path& program, std::chrono::milliseconds limit) {
        return failure<QRCodeReaderError>([&] { (void)QRCodeReaderProcess(program, limit).scanImageFile(image); });
    };
    const auto started = std::chrono::steady_clock::now();
    // With exec the sleeping program takes the place of the shell, so stopping the reader's
    // process stops the sleep too and leaves no child behind. The 30 seconds below are generous
    // for a slow machine, but still half of the sleep.
    EXPECT_EQ(scanWith(fakeReader("exec sleep 60"), 300ms), ReaderCase::timedOut);
    EXPECT_LT(std::chrono::steady_clock::now() - started, 30s);
    EXPECT_EQ(scanWith(fakeReader("kill -SEGV $$"), 20s), ReaderCase::readerFailed);
    // The output has no end, so it has to be cut off by its amount. The expected readerFailed, not
    // timedOut, shows that this happens before the 20 seconds are over.
    EXPECT_EQ(scanWith(fakeReader("exec yes"), 20s), ReaderCase::readerFailed);
    // Takes the whole request and exits with 0, so only the malformed reply can make this scan
    // fail.
    EXPECT_EQ(scanWith(fakeReader("cat >/dev/null; printf 'garbled'"), 20s), ReaderCase::readerFailed);
    // Ends without reading its input, so the caller may be writing to a pipe that is already
    // closed; that too has to end as a failed scan.
    EXPECT_EQ(scanWith(fakeReader("exit 3"), 20s), ReaderCase::readerFailed);
    // A program that cannot be started is told apart from one that started and failed.
    EXPECT_EQ(scanWith(root() / "no-such-reader", 20s), ReaderCase::readerUnavailable);
}

TEST_F(QRCodeReaderProcessTest, TheReaderRunsUnderItsCPUMemoryAndCoreLimitsBeforeReadingAnImage)
{
    // The real reader, waiting for its request on a pipe this test holds open.
    int request[2];
    // O_CLOEXEC keeps the write end out of the child. If the reader held a copy itself, closing
    // the one here would not end its input, and waitpid below would never return. The dup2 action
    // gives the child a standard input without that flag.
    ASSERT_EQ(::pipe2(request, O_CLOEXEC), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, request[0], STDIN_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    const std::string program = readerProgram.string();
    // posix_spawn wants pointers to non-const characters but does not change them; the string must
    // live until the call is done.
    char* const argv[] = {const_cast<char*>(program.c_str()), nullptr};
    pid_t pid = 0;
    const int spawned = ::posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(request[0]);
    ASSERT_EQ(spawned, 0);

    // The limits are set first thing, the core file's last; until then the child shows this process's own.
    std::map<std::string, Limit> limits;
    // The reader blocks on the open pipe, so it stays alive while it is polled. If the limits do
    // not appear in time, the loop gives up and the checks below judge the last values seen.
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    while (std::chrono::steady_clock::now() < deadline) {
        limits = limitsOf(pid);
        // The core limit alone would not do: if this process already runs with 0, the child
        // inherits it and would look ready before it has set anything. A missing CPU limit keeps
        // the loop going in that case.
        if (limits["Max cpu time"].hard && limits["Max core file size"].hard == 0U) {
            break;
        }
        std::this_thread::sleep_for(10ms);
    }
    ::close(request[1]);
    // With the write end closed, the reader sees the end of its input and exits by itself; waitpid
    // collects its status and leaves no zombie.
    int status = 0;
    ::waitpid(pid, &status, 0);

    // The parent's limit in whole seconds, the unit in which the CPU limit is listed.
    const auto timeLimitSeconds =
        static_cast<unsigned long long>(std::chrono::duration_cast<std::chrono::seconds>(
                                            QRCodeReaderProcess::defaultTimeLimit).count());
    const Limit cpu = limits["Max cpu time"];
    ASSERT_TRUE(cpu.soft && cpu.hard) << "the reader runs without a CPU time limit";
    EXPECT_GT(*cpu.soft, 0U);
    // Spent before the parent's own time limit stops it, so a spinning decoder ends on the CPU limit.
    EXPECT_LT(*cpu.hard, timeLimitSeconds);
    EXPECT_EQ(limits["Max core file size"].hard, 0U);
    if (!shadowSanitizer) {
        const Limit memory = limits["Max address space"];
        ASSERT_TRUE(memory.soft && memory.hard) << "the reader runs without a memory limit";
        // The value is in bytes, so the bound is 4 GiB, or 4,294,967,296. A lower limit also
        // passes.
        EXPECT_LE(*memory.hard, 4ULL << 30);
    }
    // An empty request is refused.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), QRCodeReaderProtocol::badRequestExitCode);
}

TEST_F(QRCodeReaderProcessTest, RequestsAndRepliesKeepTheirExactShape)
{
    const Bytes first = {1, 2, 3};
    const Bytes second = {9};
    // These spans only point at the two vectors above, which have to outlive them.
    const std::vector<std::span<const std::uint8_t>> images = {first, second};
    const Bytes request = QRCodeReaderProtocol::encodeRequest(images);
    const auto decoded = QRCodeReaderProtocol::decodeRequest(request);
    ASSERT_TRUE(decoded.has_value());
    ASSERT_EQ(decoded->size(), 2u);
    EXPECT_TRUE(std::equal((*decoded)[0].begin(), (*decoded)[0].end(), first.begin(), first.end()));
    // Tries each shorter length, the empty request included: a transfer that breaks off must not
    // pass for a complete request with fewer images.
    for (std::size_t cut = 0; cut < request.size(); ++cut) {
        EXPECT_FALSE(QRCodeReaderProtocol::decodeRequest(std::span(request).first(cut)).has_value()) << cut;
    }
    // One byte too many is refused as well, so a request has to match its encoded length exactly.
    Bytes longer = request;
    longer.push_back(0);
    EXPECT_FALSE(QRCodeReaderProtocol::decodeRequest(longer).has_value());

    const std::vector<std::string> payloads = {"otpauth://totp/a?secret=AB", "ç"};
    const Bytes reply = QRCodeReaderProtocol::encodeReply(payloads);
    EXPECT_EQ(QRCodeReaderProtocol::decodeReply(reply), payloads);
    EXPECT_FALSE(QRCodeReaderProtocol::decodeReply(std::span(reply).first(reply.size() - 1)).has_value());
    // These two bytes never occur in valid UTF-8, so decoding has to refuse the reply, while the
    // non-ASCII letter above passes unchanged.
    const Bytes notUtf8 = QRCodeReaderProtocol::encodeReply({std::string("\xff\xfe")});
    EXPECT_FALSE(QRCodeReaderProtocol::decodeReply(notUtf8).has_value());
    // A reply without payloads does not decode, so an empty list can never reach the caller as a
    // successful scan.
    EXPECT_FALSE(QRCodeReaderProtocol::decodeReply(QRCodeReaderProtocol::encodeReply({})).has_value());

    // Payloads past the reply's bound are dropped, never cut.
    const std::vector<std::string> many(10, std::string(3000, 'A'));
    const auto kept = QRCodeReaderProtocol::decodeReply(QRCodeReaderProtocol::encodeReply(many));
    ASSERT_TRUE(kept.has_value());
    // Of the 30,000 characters offered, five payloads, or 15,000, fit in the reply and a sixth
    // does not. Comparing the last one kept with its full 3,000 characters shows that it was not
    // shortened to fill the remaining room.
    EXPECT_EQ(kept->size(), 5u);
    EXPECT_EQ(kept->back(), many.back());
}

} // namespace
