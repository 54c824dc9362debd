/*
 * Hands encoded images to a separate reader program and turns its exit code and output into
 * payload texts or an error. Both public scans first drop input that the request format would
 * refuse, then meet in `scan`, which encodes one request, runs the child beside a watchdog and
 * sorts the outcome. The caller's choice of QRCodeError case travels along, so the same exit code
 * can mean a bad file or an unreadable clipboard.
 */
#include "kelo/core/services/QRCodeReaderProcess.h"

#include <memory>
#include <optional>
#include <system_error>
#include <utility>

#include "kelo/core/services/QRCodeReaderError.h"
#include "kelo/core/services/QRCodeReaderProtocol.h"
#include "vornkit/files/VornPaths.h"
#include "vornkit/files/VornPrivateFile.h"
#include "vornkit/process/VornProcessCancellation.h"
#include "vornkit/process/VornProcessError.h"
#include "vornkit/process/VornProcessRunner.h"
#include "vornkit/process/VornProcessWatchdog.h"

namespace {

// Thrown from the output callback to stop a reader that writes more than any reply holds.
struct ReplyTooLarge {};

} // namespace

QRCodeReaderProcess::QRCodeReaderProcess(std::filesystem::path program, std::chrono::milliseconds timeLimit)
    : m_program(std::move(program)), m_timeLimit(timeLimit)
{
}

std::filesystem::path QRCodeReaderProcess::installedProgram()
{
    const std::filesystem::path exe = VornPaths::runningProgram();
    if (exe.empty()) {
        return std::filesystem::path(programName);
    }
    // Only beside the program: a folder above it may be anyone's, and what is found there would be run.
    return exe.parent_path() / programName;
}

std::vector<std::string> QRCodeReaderProcess::scanImageFile(const std::filesystem::path& file) const
{
    std::optional<std::vector<std::uint8_t>> bytes;
    try {
        bytes = VornPrivateFile::readRegularFile(file, QRCodeReaderProtocol::maximumImageBytes);
    } catch (const VornPrivateFile::FileError&) {
        throw QRCodeError(QRCodeError::Case::invalidImage);
    }
    // An empty file must stop here: `decodeRequest` refuses the whole request over a zero-length
    // image.
    if (!bytes || bytes->empty()) {
        throw QRCodeError(QRCodeError::Case::invalidImage);
    }
    // A view, not a copy: `bytes` and `image` both have to live until `scan` returns.
    const std::span<const std::uint8_t> image(*bytes);
    return scan(std::span(&image, 1), QRCodeError::Case::invalidImage);
}

std::vector<std::string> QRCodeReaderProcess::scanClipboardImages(
    const std::vector<std::vector<std::uint8_t>>& encodedImages) const
{
    std::vector<std::span<const std::uint8_t>> images;
    for (const std::vector<std::uint8_t>& image : encodedImages) {
        // The same limits `decodeRequest` applies, since one bad image would cost the whole
        // request. A skipped image takes no slot: of six with the first empty, the second to fifth
        // are sent and the sixth is left out.
        if (images.size() < QRCodeReaderProtocol::maximumImages && !image.empty() &&
            image.size() <= QRCodeReaderProtocol::maximumImageBytes) {
            images.emplace_back(image);
        }
    }
    if (images.empty()) {
        throw QRCodeError(QRCodeError::Case::clipboardHasNoImage);
    }
    // Every image here was offered as one: one that does not decode is unreadable, not absent.
    return scan(images, QRCodeError::Case::clipboardImageUnreadable);
}

std::vector<std::string> QRCodeReaderProcess::scan(std::span<const std::span<const std::uint8_t>> images,
                                                   QRCodeError::Case notAnImage) const
{
    using Failure = QRCodeReaderError::Case;
    // Must outlive the run, which reads it through a span.
    const std::vector<std::uint8_t> request = QRCodeReaderProtocol::encodeRequest(images);

    auto cancellation = std::make_shared<VornProcessCancellation>();
    VornProcessRequest run;
    run.executable = m_program;
    run.standardInput = std::span<const std::uint8_t>(request);
    run.cancellation = cancellation;
    run.terminationGracePeriod = std::chrono::milliseconds(200);
    std::size_t written = 0;
    run.onOutput = [&written](VornOutputStream stream, std::string_view text) {
        if (stream == VornOutputStream::standardOutput) {
            written += text.size();
            // Counted over all chunks of standard output: the cut-off is 3 * 16384 = 49152 bytes.
            // A reply between 16384 and that is not stopped here but refused by `decodeReply`.
            if (written > 3 * QRCodeReaderProtocol::maximumReplyBytes) {
                throw ReplyTooLarge();
            }
        }
    };

    VornProcessResult result;
    {
        VornProcessWatchdog watchdog(cancellation, m_timeLimit);
        try {
            result = VornProcessRunner::run(run);
        } catch (const VornProcessError&) {
            // A run ended by the watchdog and one that failed by itself arrive as the same
            // exception type, so `fired` tells them apart, asked once the watchdog is stopped.
            watchdog.stop();
            throw QRCodeReaderError(watchdog.fired() ? Failure::timedOut : Failure::readerFailed);
        } catch (const ReplyTooLarge&) {
            throw QRCodeReaderError(Failure::readerFailed);
        } catch (const std::system_error&) {
            throw QRCodeReaderError(Failure::readerUnavailable);
        }
    }

    switch (result.exitCode) {
    case QRCodeReaderProtocol::foundExitCode:
        if (std::optional<std::vector<std::string>> payloads = QRCodeReaderProtocol::decodeReply(result.standardOutput)) {
            return std::move(*payloads);
        }
        // Exit code 0 with a malformed reply counts as a failed reader, not as an image without a
        // code.
        break;
    case QRCodeReaderProtocol::notAnImageExitCode:
        throw QRCodeError(notAnImage);
    case QRCodeReaderProtocol::noQRCodeFoundExitCode:
        throw QRCodeError(QRCodeError::Case::noQRCodeFound);
    default:
        break;
    }
    throw QRCodeReaderError(Failure::readerFailed);
}
