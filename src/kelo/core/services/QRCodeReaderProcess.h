#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "kelo/core/services/QRCodeError.h"

// Reads the QR codes of images from outside (an image file, the clipboard's image) in a short-lived child: the
// reader program decodes the image and scans it under limits on memory and CPU time, and is stopped when its
// time is up. A decoder that aborts, crashes or hangs on a hostile image so fails the scan, never the caller.
// Blocks: call it off the main thread.
class QRCodeReaderProcess {
public:
    // The reader's file name; the build and `make install` put it beside the application.
    static constexpr std::string_view programName = "vornkelo-qr-reader";
    static constexpr std::chrono::milliseconds defaultTimeLimit {20000};

    explicit QRCodeReaderProcess(std::filesystem::path program = installedProgram(),
                                 std::chrono::milliseconds timeLimit = defaultTimeLimit);

    // The reader beside the running program, and nowhere else; a program that runs from another folder (a test)
    // names the reader itself.
    [[nodiscard]] static std::filesystem::path installedProgram();

    // Payload texts as QRCodeService::scanQRCodes gives them. Throws QRCodeError (`invalidImage` for a file that
    // cannot be read, is too large or is no image; `noQRCodeFound`) or QRCodeReaderError.
    [[nodiscard]] std::vector<std::string> scanImageFile(const std::filesystem::path& file) const;
    // The same for the encoded images a clipboard offers, tried in order; `clipboardHasNoImage` when it offers
    // none, `clipboardImageUnreadable` when none decodes.
    [[nodiscard]] std::vector<std::string> scanClipboardImages(
        const std::vector<std::vector<std::uint8_t>>& encodedImages) const;

private:
    [[nodiscard]] std::vector<std::string> scan(std::span<const std::span<const std::uint8_t>> images,
                                                QRCodeError::Case notAnImage) const;

    std::filesystem::path m_program;
    std::chrono::milliseconds m_timeLimit;
};
