/*
 * Loads a JSON-lines file into records, newest line first, optionally for one app. loadBundled
 * picks the path and hands over to load, which reads the whole file, checks it as UTF-8, then
 * parses line by line. File-level trouble ends with an empty list, while a line that fails to
 * parse is dropped alone.
 */
#include "vornkit/resources/VornReleaseLogReader.h"

#include <string_view>

#include <unicode/locid.h>
#include <unicode/unistr.h>

#include "vornkit/files/VornPaths.h"
#include "vornkit/files/VornPrivateFile.h"
#include "vornkit/json/VornJson.h"
#include "vornkit/utilities/VornUtf8.h"

namespace VornReleaseLogReader {
namespace {

std::string lowercased(std::string_view text)
{
    icu::UnicodeString unicode =
        icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    // The root locale keeps the result independent of the user's language; under Turkish rules "I"
    // would become a dotless i and no longer match.
    unicode.toLower(icu::Locale::getRoot());
    std::string out;
    unicode.toUTF8String(out);
    return out;
}

} // namespace

std::vector<VornReleaseLogRecord> load(const std::filesystem::path& file, const std::optional<std::string>& app)
{
    std::vector<VornReleaseLogRecord> records;
    std::optional<std::vector<std::uint8_t>> bytes;
    try {
        bytes = VornPrivateFile::readRegularFile(file, maximumFileBytes);
    } catch (const VornPrivateFile::FileError&) {
        return records;
    }
    if (!bytes || bytes->empty()) {
        return records;
    }
    const std::string_view text(reinterpret_cast<const char*>(bytes->data()), bytes->size());
    if (!VornUtf8::isValid(text)) {
        return records;
    }
    // The filter is lowered once, before the loop; an empty `app` string is still a filter and
    // matches only records whose app is empty.
    const std::optional<std::string> filter = app ? std::optional<std::string>(lowercased(*app)) : std::nullopt;
    std::size_t begin = 0;
    while (begin < text.size()) {
        const std::size_t newline = text.find('\n', begin);
        // A last line without a newline runs to the end of the text. For "a\nb", begin goes 0, 2,
        // 4, and 4 is past the size of 3, which ends the loop.
        const std::size_t end = newline == std::string_view::npos ? text.size() : newline;
        const std::string_view line = text.substr(begin, end - begin);
        begin = end + 1;
        if (line.empty()) {
            continue;
        }
        try {
            auto record = VornJson::parse(line).get<VornReleaseLogRecord>();
            if (!filter || lowercased(record.app) == *filter) {
                records.push_back(std::move(record));
            }
        } catch (const VornJson::Error&) {
            continue; // one bad line costs only itself
        }
    }
    // The file is in append order, so copying backwards puts the latest entry first.
    return {records.rbegin(), records.rend()};
}

std::vector<VornReleaseLogRecord> loadBundled(const std::optional<std::string>& app,
                                              const std::optional<std::filesystem::path>& resourceDirectory)
{
    const std::filesystem::path folder = resourceDirectory ? *resourceDirectory : VornPaths::resourceDirectory();
    const std::filesystem::path file = folder / resourceFileName;
    // With an error code the check reports trouble as false instead of throwing.
    std::error_code error;
    if (!std::filesystem::is_regular_file(file, error)) {
        return {};
    }
    return load(file, app);
}

} // namespace VornReleaseLogReader
