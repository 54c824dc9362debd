// The QR reader: decodes the outside images the application hands it on standard input and writes the QR
// payloads it finds to standard output (QRCodeReaderProtocol). Image decoders and the QR detector have aborted and
// hung on hostile images; here that ends this short-lived process under its limits, and the application reports
// a failed scan.

#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>
#include <optional>
#include <vector>

#include <QCoreApplication>

#include "kelo/core/services/QRCodeError.h"
#include "kelo/core/services/QRCodeReaderProtocol.h"
#include "kelo/core/services/QRCodeService.h"
#include "vornkit/desktop/images/VornImageLoader.h"
#include "vornkit/security/VornProcessHardening.h"

namespace {

// Enough for the largest image the loader takes (40 million pixels, decoded, converted and scanned) with the
// toolkit's libraries mapped.
constexpr rlim_t addressSpaceBytes = 3ULL * 1024 * 1024 * 1024;
constexpr rlim_t cpuSeconds = 15;

// AddressSanitizer and ThreadSanitizer reserve terabytes of shadow address space: their builds run without the
// address bound.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool shadowSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
constexpr bool shadowSanitizer = true;
#else
constexpr bool shadowSanitizer = false;
#endif
#else
constexpr bool shadowSanitizer = false;
#endif

bool limit(int resource, rlim_t value)
{
    const rlimit bound {value, value};
    return ::setrlimit(resource, &bound) == 0;
}

// Set before the first byte of input is read. No core file for an abort, and the images read stay private.
bool limitResources()
{
    const bool memory = shadowSanitizer || limit(RLIMIT_AS, addressSpaceBytes);
    return memory && limit(RLIMIT_CPU, cpuSeconds) && VornProcessHardening::forbidCoreDumpsAndTracing();
}

std::optional<std::vector<std::uint8_t>> readRequest()
{
    std::vector<std::uint8_t> request;
    std::uint8_t chunk[65536];
    for (;;) {
        const ssize_t n = ::read(STDIN_FILENO, chunk, sizeof chunk);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return std::nullopt;
        }
        if (n == 0) {
            return request;
        }
        if (request.size() + static_cast<std::size_t>(n) > QRCodeReaderProtocol::maximumRequestBytes()) {
            return std::nullopt;
        }
        request.insert(request.end(), chunk, chunk + n);
    }
}

bool writeAll(const std::vector<std::uint8_t>& bytes)
{
    std::size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t n = ::write(STDOUT_FILENO, bytes.data() + written, bytes.size() - written);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        written += static_cast<std::size_t>(n);
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    if (!limitResources()) {
        return EXIT_FAILURE;
    }
    const std::optional<std::vector<std::uint8_t>> request = readRequest();
    const auto images = request ? QRCodeReaderProtocol::decodeRequest(*request) : std::nullopt;
    if (!images) {
        return QRCodeReaderProtocol::badRequestExitCode;
    }
    // Image format plug-ins are found through the application object; no display is needed.
    QCoreApplication application(argc, argv);

    std::optional<VornRGBAImage> decoded;
    for (const std::span<const std::uint8_t> image : *images) {
        decoded = VornImageLoader::decode(image, VornImageLoader::Limits());
        if (decoded) {
            break;
        }
    }
    if (!decoded) {
        return QRCodeReaderProtocol::notAnImageExitCode;
    }
    try {
        const std::vector<std::string> payloads = QRCodeService::scanQRCodes(*decoded);
        return writeAll(QRCodeReaderProtocol::encodeReply(payloads)) ? QRCodeReaderProtocol::foundExitCode
                                                                     : EXIT_FAILURE;
    } catch (const QRCodeError& error) {
        return error.errorCase() == QRCodeError::Case::noQRCodeFound ? QRCodeReaderProtocol::noQRCodeFoundExitCode
                                                                     : QRCodeReaderProtocol::notAnImageExitCode;
    }
}
