/*
 * Finds, reads, edits and rewrites a small JSON file of gateway tokens. resolve() picks a primary
 * file and sometimes a legacy one: a lookup tries them in that order, while saving and clearing
 * handle each file on its own. Lookups and changes start from read(), which takes the bytes from
 * readOwnFile() and has decode() turn them into a map through MemberReader. A change edits that
 * map and goes out through encode() and persist(). Nothing here locks, so callers must keep two
 * changes to one file from overlapping.
 */
#include "vornkit/credits/VornCreditsAccountFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "vornkit/ai/VornAIText.h"
#include "vornkit/files/VornFileDescriptor.h"
#include "vornkit/files/VornPaths.h"
#include "vornkit/files/VornPrivateFile.h"
#include "vornkit/json/VornJson.h"
#include "vornkit/utilities/VornUtf8.h"

VornCreditsAccountFile::VornCreditsAccountFile(std::filesystem::path primary, std::optional<std::filesystem::path> legacy,
                                               const VornClock& clock)
    : m_primary(std::move(primary)), m_legacy(std::move(legacy)), m_clock(&clock)
{
}

VornCreditsAccountFile VornCreditsAccountFile::resolve(std::optional<std::filesystem::path> accountDirectory,
                                                       std::optional<std::filesystem::path> legacyAccountDirectory,
                                                       const VornClock& clock)
{
    if (accountDirectory) {
        std::optional<std::filesystem::path> legacy;
        if (legacyAccountDirectory) {
            legacy = *legacyAccountDirectory / fileName;
        }
        return VornCreditsAccountFile(*accountDirectory / fileName, std::move(legacy), clock);
    }
    const char* value = std::getenv(std::string(accountDirectoryVariable).c_str());
    // This tests for unset, not for blank: if the first variable holds only spaces, the legacy
    // variable is not consulted and the data home is used.
    if (value == nullptr) {
        value = std::getenv(std::string(legacyAccountDirectoryVariable).c_str());
    }
    if (value != nullptr && !VornAIText::trimmed(value).empty()) {
        return VornCreditsAccountFile(std::filesystem::path(value) / fileName, std::nullopt, clock);
    }
    const std::filesystem::path data = VornPaths::dataHome();
    return VornCreditsAccountFile(data / "ZarquelOn" / fileName, data / std::string(legacyFolderName) / fileName, clock);
}

namespace {

// Reads the one shape the file has, an object whose members are all strings, straight from the file's bytes:
// a general JSON parser would keep copies of every token it read in scratch storage nobody wipes.
class MemberReader {
public:
    explicit MemberReader(std::string_view text) : m_text(text) {}

    // Runs once per reader, since m_at only moves forward. One bad member rejects the whole text:
    // {"a":"1","b":2} yields nothing, not a map with just "a".
    std::optional<VornCreditsAccountFile::Members> read()
    {
        // Checking the whole text once lets readString() copy bytes of 0x80 and above one by one
        // without looking at sequences itself.
        if (!VornUtf8::isValid(m_text)) {
            return std::nullopt;
        }
        if (m_text.starts_with(byteOrderMark)) {
            m_at = byteOrderMark.size();
        }
        VornCreditsAccountFile::Members members;
        if (!consume('{')) {
            return std::nullopt;
        }
        if (!consume('}')) {
            // A comma must lead to another member: after {"a":"1",} the loop runs again,
            // readString() meets "}" instead of a quote, and the text is refused.
            do {
                VornSecureBuffer name;
                VornSecureBuffer value;
                if (!readString(name) || !consume(':') || !readString(value)) {
                    return std::nullopt;
                }
                members.insert_or_assign(std::string(name.view()), std::move(value));
            } while (consume(','));
            if (!consume('}')) {
                return std::nullopt;
            }
        }
        skipWhitespace();
        if (m_at != m_text.size()) {
            return std::nullopt;
        }
        return members;
    }

private:
    static constexpr std::string_view byteOrderMark = "\xEF\xBB\xBF";

    void skipWhitespace()
    {
        while (m_at < m_text.size() &&
               (m_text[m_at] == ' ' || m_text[m_at] == '\t' || m_text[m_at] == '\n' || m_text[m_at] == '\r')) {
            ++m_at;
        }
    }

    bool consume(char expected)
    {
        skipWhitespace();
        if (m_at < m_text.size() && m_text[m_at] == expected) {
            ++m_at;
            return true;
        }
        return false;
    }

    // Shifts in exactly four hex digits, four bits each: "00e9" gives 0, 0, 0xE, then 0xE9. m_at
    // never passes the end of the text, so the subtraction cannot wrap.
    std::optional<std::uint32_t> hexQuad()
    {
        if (m_text.size() - m_at < 4) {
            return std::nullopt;
        }
        std::uint32_t value = 0;
        for (int digit = 0; digit < 4; ++digit) {
            const char c = m_text[m_at++];
            value <<= 4;
            if (c >= '0' && c <= '9') {
                value |= static_cast<std::uint32_t>(c - '0');
            } else if (c >= 'a' && c <= 'f') {
                value |= static_cast<std::uint32_t>(c - 'a' + 10);
            } else if (c >= 'A' && c <= 'F') {
                value |= static_cast<std::uint32_t>(c - 'A' + 10);
            } else {
                return std::nullopt;
            }
        }
        return value;
    }

    // After "\u": one code point, a surrogate pair counting as one.
    std::optional<std::uint32_t> escapedCodePoint()
    {
        const std::optional<std::uint32_t> first = hexQuad();
        // A low surrogate cannot come first; on its own it stands for no character.
        if (!first || (*first >= 0xDC00 && *first <= 0xDFFF)) {
            return std::nullopt;
        }
        if (*first < 0xD800 || *first > 0xDBFF) {
            return first;
        }
        // A high surrogate needs a second escape right behind it. Near the end substr() returns a
        // shorter piece, so a cut-off pair compares unequal instead of being read past the end.
        if (m_text.substr(m_at, 2) != "\\u") {
            return std::nullopt;
        }
        m_at += 2;
        const std::optional<std::uint32_t> second = hexQuad();
        if (!second || *second < 0xDC00 || *second > 0xDFFF) {
            return std::nullopt;
        }
        // Each half carries ten bits: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
        return 0x10000 + ((*first - 0xD800) << 10) + (*second - 0xDC00);
    }

    // The size of the code point selects one to four bytes; the first byte marks the length and
    // each later one carries six bits. U+20AC takes the third branch and becomes 0xE2, 0x82, 0xAC.
    static void appendUtf8(VornSecureBuffer& out, std::uint32_t codePoint)
    {
        if (codePoint < 0x80) {
            out.push_back(static_cast<std::uint8_t>(codePoint));
        } else if (codePoint < 0x800) {
            out.push_back(static_cast<std::uint8_t>(0xC0 | (codePoint >> 6)));
            out.push_back(static_cast<std::uint8_t>(0x80 | (codePoint & 0x3F)));
        } else if (codePoint < 0x10000) {
            out.push_back(static_cast<std::uint8_t>(0xE0 | (codePoint >> 12)));
            out.push_back(static_cast<std::uint8_t>(0x80 | ((codePoint >> 6) & 0x3F)));
            out.push_back(static_cast<std::uint8_t>(0x80 | (codePoint & 0x3F)));
        } else {
            out.push_back(static_cast<std::uint8_t>(0xF0 | (codePoint >> 18)));
            out.push_back(static_cast<std::uint8_t>(0x80 | ((codePoint >> 12) & 0x3F)));
            out.push_back(static_cast<std::uint8_t>(0x80 | ((codePoint >> 6) & 0x3F)));
            out.push_back(static_cast<std::uint8_t>(0x80 | (codePoint & 0x3F)));
        }
    }

    // Appends to out without clearing it, so the caller must pass an empty buffer, as read() does
    // with fresh ones for each member. After a failure out may hold part of the string.
    bool readString(VornSecureBuffer& out)
    {
        if (!consume('"')) {
            return false;
        }
        while (m_at < m_text.size()) {
            const char c = m_text[m_at++];
            if (c == '"') {
                return true;
            }
            // JSON wants control characters escaped. The cast matters where char is signed:
            // without it a byte such as 0xC3 would be negative and be refused as a control
            // character.
            if (static_cast<unsigned char>(c) < 0x20) {
                return false;
            }
            if (c != '\\') {
                out.push_back(static_cast<std::uint8_t>(c));
                continue;
            }
            // A backslash as the last byte has nothing to escape; without this test the switch
            // would read past the end.
            if (m_at == m_text.size()) {
                return false;
            }
            switch (m_text[m_at++]) {
            case '"': out.push_back('"'); break;
            case '\\': out.push_back('\\'); break;
            case '/': out.push_back('/'); break;
            case 'b': out.push_back('\b'); break;
            case 'f': out.push_back('\f'); break;
            case 'n': out.push_back('\n'); break;
            case 'r': out.push_back('\r'); break;
            case 't': out.push_back('\t'); break;
            case 'u': {
                const std::optional<std::uint32_t> codePoint = escapedCodePoint();
                if (!codePoint) {
                    return false;
                }
                appendUtf8(out, *codePoint);
                break;
            }
            default: return false;
            }
        }
        return false;
    }

    std::string_view m_text;
    std::size_t m_at = 0;
};

} // namespace

std::optional<VornCreditsAccountFile::Members> VornCreditsAccountFile::decode(std::string_view text)
{
    return MemberReader(text).read();
}

// The map iterates in key order, so equal members give equal bytes whatever order they were added
// in. The text is assembled in a wiping buffer because it contains the tokens.
VornSecureBuffer VornCreditsAccountFile::encode(const Members& members)
{
    VornSecureBuffer out;
    if (members.empty()) {
        out.append(std::string_view("{\n\n}"));
        return out;
    }
    out.append(std::string_view("{\n"));
    bool first = true;
    for (const auto& [name, value] : members) {
        if (!first) {
            out.append(std::string_view(",\n"));
        }
        first = false;
        out.append(std::string_view("  "));
        VornJson::appendQuotedString(out, name);
        out.append(std::string_view(" : "));
        VornJson::appendQuotedString(out, value.view());
    }
    out.append(std::string_view("\n}"));
    return out;
}

namespace {

// The file's bytes when it is a regular file of this user, reached without following a link; nothing when it
// is larger than the cap. Anything else is a read failure with its errno.
std::optional<VornSecureBuffer> readOwnFile(const std::filesystem::path& file, std::uint64_t maximumBytes, int& failure)
{
    // O_NONBLOCK keeps a FIFO from blocking the open; the type check refuses it.
    VornFileDescriptor fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY));
    // A symbolic link at the end of the path fails here with ELOOP, because of O_NOFOLLOW.
    if (!fd.isOpen()) {
        failure = errno;
        return std::nullopt;
    }
    // fstat() looks at the open descriptor, not the path, so the checks below apply to the very
    // file that is read, even if its name is given to another file meanwhile.
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0) {
        failure = errno;
        return std::nullopt;
    }
    // No system call has failed at this point, so an errno is supplied by hand: read() needs a
    // nonzero value to tell this case from a file over the cap.
    if (!S_ISREG(info.st_mode) || info.st_uid != ::geteuid()) {
        failure = EPERM;
        return std::nullopt;
    }
    // Read straight into the wiping buffer: no stack chunk keeps a copy of a token after the return.
    constexpr std::size_t chunkBytes = 16384;
    VornSecureBuffer bytes;
    for (;;) {
        const std::size_t filled = bytes.size();
        // Tested before each read, so the buffer can pass the cap by at most one chunk. With a cap
        // of 1048576 a file of exactly that size is returned once the next read gives 0; one byte
        // more ends here.
        if (filled > maximumBytes) {
            failure = 0;
            return std::nullopt;
        }
        bytes.resize(filled + chunkBytes);
        const ssize_t n = ::read(fd.get(), bytes.data() + filled, chunkBytes);
        // Cuts the buffer back to the bytes that arrived. On an error n is -1 and max() makes it
        // 0, so the earlier bytes stay and a retry continues at the same offset.
        bytes.resize(filled + static_cast<std::size_t>(std::max<ssize_t>(n, 0)));
        if (n < 0) {
            if (errno == EINTR || errno == EAGAIN) {
                continue;
            }
            failure = errno;
            return std::nullopt;
        }
        if (n == 0) {
            return bytes;
        }
    }
}

// Moves a damaged file to "<name>.damaged-<seconds>", or with "-2", "-3", … appended when that name is taken;
// never over an earlier copy.
bool setAside(const std::filesystem::path& file, VornClock::TimePoint now)
{
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(now.time_since_epoch()).count();
    const std::string stem = file.string() + ".damaged-" + std::to_string(seconds);
    for (int attempt = 1; attempt <= 1000; ++attempt) {
        const std::string aside = attempt == 1 ? stem : stem + "-" + std::to_string(attempt);
        // RENAME_NOREPLACE makes the check for a taken name and the move a single step; a separate
        // existence check would leave a gap in which an earlier copy could be overwritten.
        if (::renameat2(AT_FDCWD, file.c_str(), AT_FDCWD, aside.c_str(), RENAME_NOREPLACE) == 0) {
            return true;
        }
        if (errno != EEXIST) {
            return false;
        }
    }
    return false;
}

} // namespace

VornCreditsAccountFile::Contents VornCreditsAccountFile::read(const std::filesystem::path& file)
{
    Contents contents;
    int failure = 0;
    const auto bytes = readOwnFile(file, maximumFileBytes, failure);
    if (!bytes) {
        // readOwnFile() returns nothing for two reasons: failure 0 means over the cap, anything
        // else is an errno. ENOENT also covers a missing folder, which saveInto() handles like a
        // missing file.
        if (failure == 0) {
            contents.state = ReadState::damaged;
        } else {
            contents.state = failure == ENOENT ? ReadState::missing : ReadState::unreadable;
        }
        return contents;
    }
    auto members = decode(bytes->view());
    if (!members) {
        contents.state = ReadState::damaged;
        return contents;
    }
    contents.state = ReadState::ok;
    contents.members = std::move(*members);
    return contents;
}

// The search moves on to the legacy file whenever the primary gives no usable token: it may be
// missing, unreadable or damaged, lack the key, or hold a blank value.
std::optional<VornSecureBuffer> VornCreditsAccountFile::token(std::string_view key) const
{
    std::vector<const std::filesystem::path*> files{&m_primary};
    if (m_legacy) {
        files.push_back(&*m_legacy);
    }
    for (const auto* file : files) {
        const Contents contents = read(*file);
        if (contents.state != ReadState::ok) {
            continue;
        }
        const auto it = contents.members.find(std::string(key));
        if (it == contents.members.end()) {
            continue;
        }
        VornSecureBuffer value = VornAIText::trimmedSecret(it->second.view());
        if (!value.empty()) {
            return value;
        }
    }
    return std::nullopt;
}

void VornCreditsAccountFile::saveToken(std::string_view key, std::string_view token) const
{
    const VornSecureBuffer value = VornAIText::trimmedSecret(token);
    if (value.empty()) {
        return;
    }
    saveInto(m_primary, std::string(key), value);
    if (m_legacy) {
        saveInto(*m_legacy, std::string(key), value);
    }
}

void VornCreditsAccountFile::saveInto(const std::filesystem::path& file, const std::string& key,
                                      const VornSecureBuffer& token) const
{
    Contents contents = read(file);
    if (contents.state == ReadState::unreadable) {
        return; // starting empty would drop the other gateways' tokens
    }
    if (contents.state == ReadState::damaged) {
        // The move comes before the write, so if persist() then fails, the damaged content still
        // exists under its new name.
        if (!setAside(file, m_clock->now())) {
            return; // a damaged file that cannot be kept aside is not overwritten
        }
        contents.members.clear();
    }
    // A missing file needs no branch of its own: its empty map becomes a new file with one member.
    // The token is copied because saveToken() may store the same buffer in the legacy file next.
    contents.members.insert_or_assign(key, token.copy());
    persist(file, contents.members);
}

void VornCreditsAccountFile::clearToken(std::string_view key) const
{
    std::vector<const std::filesystem::path*> files{&m_primary};
    if (m_legacy) {
        files.push_back(&*m_legacy);
    }
    for (const auto* file : files) {
        Contents contents = read(*file);
        if (contents.state != ReadState::ok) {
            continue;
        }
        // Removing the last key leaves a file with an empty object; the file itself is not
        // deleted.
        if (contents.members.erase(std::string(key)) > 0) {
            persist(*file, contents.members);
        }
    }
}

bool VornCreditsAccountFile::persist(const std::filesystem::path& file, const Members& members)
{
    try {
        // The folder comes first, since the first save may happen before it exists. An exception
        // from either step or from encode() becomes false.
        VornPrivateFile::ensureOwnedPrivateDirectory(file.parent_path());
        VornPrivateFile::atomicWrite(file, encode(members).bytes(), 0600, VornPrivateFile::FolderOwner::program);
        return true;
    } catch (const std::exception&) {
        return false; // the caller learns nothing, as before; the old file stays in place
    }
}
