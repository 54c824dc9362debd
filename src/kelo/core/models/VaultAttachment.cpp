/*
 * Builds attachments from a file on disk or from given parts, compares them, and hands their JSON
 * form to VaultRecordCoding. make() checks the size with stat, reads the content under a cap,
 * derives the name, type, id and date, and passes them to create(). create() enforces the size
 * rules and fills in a missing size or digest. Decoding does not pass through create(), so its
 * rules hold for newly made attachments but not for ones read back from JSON.
 */
#include "kelo/core/models/VaultAttachment.h"

#include "kelo/core/models/VaultRecordCoding.h"
#include <cerrno>
#include <sys/stat.h>

#include "vornkit/core/VornBase64.h"
#include "vornkit/core/VornISO8601.h"
#include "vornkit/files/VornPrivateFile.h"
#include "vornkit/security/VornHash.h"
#include "vornkit/utilities/VornUnicodeText.h"
#include "vornkit/utilities/VornUtf8.h"

using VaultCoding::Json;

namespace {

// Extensions are written in lower case without the dot, because the lookup compares them exactly
// against a lowered name. The views point at literals, so they stay valid for the whole run.
struct MimeRow {
    std::string_view extension;
    std::string_view type;
};

// A fixed table, so the type never depends on what the machine has registered.
constexpr MimeRow mimeTable[] = {
    {"7z", "application/x-7z-compressed"},
    {"aac", "audio/aac"},
    {"avif", "image/avif"},
    {"bmp", "image/bmp"},
    {"bz2", "application/x-bzip2"},
    {"cer", "application/pkix-cert"},
    {"crt", "application/x-x509-ca-cert"},
    {"css", "text/css"},
    {"csv", "text/csv"},
    {"der", "application/x-x509-ca-cert"},
    {"doc", "application/msword"},
    {"docx", "application/vnd.openxmlformats-officedocument.wordprocessingml.document"},
    {"epub", "application/epub+zip"},
    {"flac", "audio/flac"},
    {"gif", "image/gif"},
    {"gz", "application/gzip"},
    {"heic", "image/heic"},
    {"htm", "text/html"},
    {"html", "text/html"},
    {"ico", "image/vnd.microsoft.icon"},
    {"ics", "text/calendar"},
    {"jpeg", "image/jpeg"},
    {"jpg", "image/jpeg"},
    {"js", "text/javascript"},
    {"json", "application/json"},
    {"m4a", "audio/mp4"},
    {"md", "text/markdown"},
    {"mov", "video/quicktime"},
    {"mp3", "audio/mpeg"},
    {"mp4", "video/mp4"},
    {"odp", "application/vnd.oasis.opendocument.presentation"},
    {"ods", "application/vnd.oasis.opendocument.spreadsheet"},
    {"odt", "application/vnd.oasis.opendocument.text"},
    {"ogg", "audio/ogg"},
    {"otf", "font/otf"},
    {"p12", "application/x-pkcs12"},
    {"pdf", "application/pdf"},
    {"pem", "application/x-pem-file"},
    {"pfx", "application/x-pkcs12"},
    {"png", "image/png"},
    {"ppt", "application/vnd.ms-powerpoint"},
    {"pptx", "application/vnd.openxmlformats-officedocument.presentationml.presentation"},
    {"rar", "application/vnd.rar"},
    {"rtf", "text/rtf"},
    {"sh", "application/x-sh"},
    {"svg", "image/svg+xml"},
    {"tar", "application/x-tar"},
    {"tif", "image/tiff"},
    {"tiff", "image/tiff"},
    {"ttf", "font/ttf"},
    {"txt", "text/plain"},
    {"vcf", "text/vcard"},
    {"wav", "audio/wav"},
    {"webm", "video/webm"},
    {"webp", "image/webp"},
    {"woff", "font/woff"},
    {"woff2", "font/woff2"},
    {"xls", "application/vnd.ms-excel"},
    {"xlsx", "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"},
    {"xml", "application/xml"},
    {"yaml", "application/yaml"},
    {"yml", "application/yaml"},
    {"zip", "application/zip"},
};

// Only A to Z change, whatever the locale, and the bytes of multi-byte UTF-8 characters pass
// through untouched. 'P' - 'A' + 'a' gives 'p', so "PDF" becomes "pdf".
std::string asciiLower(std::string_view text)
{
    std::string out(text);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return out;
}

} // namespace

std::string VaultAttachment::computeSHA256(std::span<const std::uint8_t> bytes)
{
    // An empty span would get a digest too; refusing empty content is left to create().
    const auto digest = VornHash::sha256(bytes);
    return VornHash::hex(digest);
}

std::string VaultAttachment::mimeTypeForFilename(std::string_view filename)
{
    // The last dot decides: in "backup.tar.GZ" it is at index 10, so the extension is "GZ",
    // lowered to "gz", and the type is application/gzip. A name that ends in its dot, such as
    // "notes.", has nothing after it and gets the default type.
    const std::size_t dot = filename.rfind('.');
    // No extension: no dot, or a dot that only starts a hidden file's name.
    if (dot == std::string_view::npos || dot == 0 || dot + 1 == filename.size()) {
        return std::string(defaultMimeType);
    }
    const std::string extension = asciiLower(filename.substr(dot + 1));
    for (const MimeRow& row : mimeTable) {
        if (row.extension == extension) {
            return std::string(row.type);
        }
    }
    return std::string(defaultMimeType);
}

VaultAttachment VaultAttachment::create(VornUUID id, std::string filename, std::string mimeType,
                                        std::optional<std::int64_t> sizeBytes, std::optional<std::string> sha256,
                                        std::vector<std::uint8_t> data, std::chrono::sys_seconds addedAt)
{
    // Both size rules run before anything is derived, so refused content is never hashed.
    if (data.empty()) {
        throw VaultAttachmentError::emptyFile();
    }
    // The limit itself is allowed: 10485760 bytes pass and 10485761 throw. The limit is positive,
    // so the cast to an unsigned type keeps its value.
    if (data.size() > static_cast<std::size_t>(maxFileSizeBytes)) {
        throw VaultAttachmentError::fileTooLarge(static_cast<std::int64_t>(data.size()), maxFileSizeBytes);
    }
    VaultAttachment attachment;
    attachment.id = id;
    attachment.filename = std::move(filename);
    attachment.mimeType = std::move(mimeType);
    // The size and the digest are taken from `data` here and on the next line, so both must stay
    // ahead of the move that empties it.
    attachment.sizeBytes = sizeBytes.value_or(static_cast<std::int64_t>(data.size()));
    attachment.sha256 = sha256 ? std::move(*sha256) : computeSHA256(data);
    attachment.data = std::move(data);
    attachment.addedAt = addedAt;
    return attachment;
}

VaultAttachment VaultAttachment::make(const std::filesystem::path& file, const VornClock& clock,
                                      VornRandomSource& random)
{
    // stat follows symbolic links, so the size and kind checked are those of the link's target.
    // The `struct` keyword is needed because a function has the same name.
    struct stat info {};
    if (::stat(file.c_str(), &info) != 0) {
        throw VornPrivateFile::FileError(file, "stat", errno);
    }
    // Refusing here saves reading a file already known to be too large and lets the error report
    // its real size. Only a regular file's st_size is a content length, so other kinds skip this
    // test and are left to the read below.
    if (S_ISREG(info.st_mode) && info.st_size > maxFileSizeBytes) {
        throw VaultAttachmentError::fileTooLarge(static_cast<std::int64_t>(info.st_size), maxFileSizeBytes);
    }
    // One byte past the limit is enough to know the file grew too large after the size check.
    std::optional<std::vector<std::uint8_t>> content =
        VornPrivateFile::readRegularFile(file, static_cast<std::uint64_t>(maxFileSizeBytes) + 1);
    // No content is taken to mean that the file outgrew the cap after the stat. Its real size is
    // unknown at this point, so the error reports the smallest size over the limit, 10485761. If
    // the read does hand back limit plus one bytes, create() refuses them.
    if (!content) {
        throw VaultAttachmentError::fileTooLarge(maxFileSizeBytes + 1, maxFileSizeBytes);
    }
    // The name is stored as text; a file name may hold bytes that are not UTF-8.
    std::string filename = VornUtf8::repaired(file.filename().string());
    // The type comes from the repaired name, and must be worked out before that name is moved into
    // create().
    std::string mimeType = mimeTypeForFilename(filename);
    // Size and digest are left out on purpose: create() then derives them from the bytes actually
    // read, not from the earlier stat, which may be out of date.
    return create(VornUUID::random(random), std::move(filename), std::move(mimeType), std::nullopt, std::nullopt,
                  std::move(*content), VornISO8601::wholeSeconds(clock.now()));
}

// The three texts are compared by canonical equivalence, so a filename with a composed é equals
// one with e plus a combining accent, while the content must match byte for byte. The chain stops
// at the first difference, so content that may run to megabytes is compared only once the id,
// texts and size agree.
bool VaultAttachment::operator==(const VaultAttachment& other) const
{
    return id == other.id && VornUnicodeText::canonicallyEqual(filename, other.filename) &&
           VornUnicodeText::canonicallyEqual(mimeType, other.mimeType) && sizeBytes == other.sizeBytes &&
           VornUnicodeText::canonicallyEqual(sha256, other.sha256) && data == other.data && addedAt == other.addedAt;
}

Json VaultAttachment::toJson() const
{
    return VaultRecordCoding::toJson(*this);
}

// The result may hold content whose length differs from `sizeBytes`, so code that needs the true
// length should use data.size().
VaultAttachment VaultAttachment::fromJson(const Json& json, const std::string& path)
{
    return VaultRecordCoding::fromJson<VaultAttachment>(json, path);
}

void VaultAttachment::writeJson(VaultJsonWriter& writer) const
{
    VaultRecordCoding::writeJson(*this, writer);
}

void to_json(nlohmann::json& json, const VaultAttachment& attachment) { json = attachment.toJson(); }

// This is the hook nlohmann::json finds for get<VaultAttachment>(). It passes no path, so faults
// are named from the default "attachment" and not from the place in a larger document. When
// decoding throws, the target keeps its old value, because the assignment comes last.
void from_json(const nlohmann::json& json, VaultAttachment& attachment)
{
    attachment = VaultAttachment::fromJson(json);
}
