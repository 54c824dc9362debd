#include "kelo/core/services/KeloUnwrittenChanges.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <new>
#include <stdexcept>
#include <system_error>
#include <tuple>
#include <utility>

#include "kelo/core/crypto/VaultCryptoEngine.h"
#include "kelo/core/crypto/VaultHeaderLayout.h"
#include "kelo/core/services/VaultStore.h"
#include "vornkit/core/VornSecureBuffer.h"
#include "vornkit/files/VornFileDescriptor.h"
#include "vornkit/files/VornPrivateFile.h"
#include "vornkit/security/VornHash.h"

namespace KeloUnwrittenChanges {
namespace {

// The plain part is read in pieces of this size until its closing empty line.
constexpr std::size_t plainReadPiece = 64 * 1024;

bool isRecordName(std::string_view name)
{
    if (!name.starts_with(fileNamePrefix) || !name.ends_with(fileNameSuffix)) {
        return false;
    }
    std::string_view digits =
        name.substr(fileNamePrefix.size(), name.size() - fileNamePrefix.size() - fileNameSuffix.size());
    if (digits.ends_with(toldMark)) {
        digits.remove_suffix(toldMark.size());
    }
    return digits.size() == 2 * fileNameRandomBytes &&
           std::all_of(digits.begin(), digits.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

// A record's file, opened as the program's own: a regular file of this user, never through a link (a FIFO is
// opened without waiting for a writer and then refused), no larger than a record can be.
struct OpenedRecord {
    VornFileDescriptor file;
    std::uint64_t size = 0;
    struct timespec modified {};
};

std::optional<OpenedRecord> openRecord(const std::filesystem::path& path)
{
    OpenedRecord opened;
    opened.file.reset(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
    struct stat status {};
    if (!opened.file.isOpen() || ::fstat(opened.file.get(), &status) != 0 || !S_ISREG(status.st_mode) ||
        status.st_uid != ::geteuid() || status.st_size < 0 ||
        static_cast<std::uint64_t>(status.st_size) > maximumRecordBytes()) {
        return std::nullopt;
    }
    opened.size = static_cast<std::uint64_t>(status.st_size);
    opened.modified = status.st_mtim;
    return opened;
}

// Up to `count` bytes at the file's position into `out`; how many there were before its end.
std::size_t readSome(int file, std::uint8_t* out, std::size_t count)
{
    std::size_t done = 0;
    while (done < count) {
        const ssize_t got = ::read(file, out + done, count - done);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            throw std::system_error(errno, std::generic_category(), "reading an unwritten change");
        }
        if (got == 0) {
            break;
        }
        done += static_cast<std::size_t>(got);
    }
    return done;
}

// The plain part of an opened record, read up to its closing empty line, and only when an envelope can follow it.
std::optional<coding::Plain> readPlain(const OpenedRecord& record)
{
    coding::PlainReader reader;
    std::vector<char> piece(plainReadPiece);
    while (reader.state() == coding::PlainReader::State::reading) {
        const std::size_t got = readSome(record.file.get(), reinterpret_cast<std::uint8_t*>(piece.data()), piece.size());
        if (got == 0) {
            break;
        }
        reader.take(std::string_view(piece.data(), got));
    }
    if (reader.state() != coding::PlainReader::State::done || reader.plain().size > record.size ||
        record.size - reader.plain().size < VaultHeader::minimumEnvelopeSize) {
        return std::nullopt;
    }
    return std::move(reader.plain());
}

std::optional<Entry> readEntry(const std::filesystem::path& path, std::optional<std::string_view> identity,
                               struct timespec& modified)
{
    std::optional<OpenedRecord> record = openRecord(path);
    if (!record) {
        return std::nullopt;
    }
    std::optional<coding::Plain> plain = readPlain(*record);
    if (!plain || (identity && plain->identity != *identity)) {
        return std::nullopt;
    }
    modified = record->modified;
    return Entry{path, std::move(plain->identity), std::move(plain->vault), std::move(plain->items)};
}

} // namespace

Record& Record::operator=(Record&& other) noexcept
{
    if (this != &other) {
        vornSecureWipe(session.vaultName);
        for (std::string& folder : session.folders) {
            vornSecureWipe(folder);
        }
        session = std::move(other.session);
        changes = std::move(other.changes);
    }
    return *this;
}

Record::~Record()
{
    vornSecureWipe(session.vaultName);
    for (std::string& folder : session.folders) {
        vornSecureWipe(folder);
    }
}

std::uint64_t maximumRecordBytes() noexcept
{
    return 3 * VaultStore::maximumVaultFileSize;
}

std::filesystem::path keep(const std::filesystem::path& folder, std::string_view identity,
                           const std::filesystem::path& vault, const VaultDocument& session,
                           const VaultDocumentChanges& changes, const VaultSessionKey& key, VornRandomSource& random)
{
    if (!coding::isIdentity(identity)) {
        throw std::invalid_argument("an unwritten change needs its vault's identity");
    }
    std::array<std::uint8_t, fileNameRandomBytes> name{};
    random.fill(name);
    const std::filesystem::path target =
        folder / (std::string(fileNamePrefix) + VornHash::hex(name) + std::string(fileNameSuffix));
    const std::string plain = coding::formatPlain(identity, vault, session, changes);
    const coding::PayloadWriter payload(identity, vault, session, changes);
    if (plain.size() + VaultHeader::minimumEnvelopeSize + payload.size() > maximumRecordBytes()) {
        throw VornPrivateFile::FileError(target, "write", EFBIG);
    }
    // Sealed where it is written: the payload's plaintext exists only in the envelope being built.
    const std::vector<std::uint8_t> envelope = VaultCryptoEngine::encryptWritten(
        payload.size(), [&](std::span<std::uint8_t> out) { payload.write(out); }, key, random);
    VornPrivateFile::ensureOwnedPrivateDirectory(folder);
    VornPrivateFile::atomicWrite(
        target,
        [&](const VornPrivateFile::ByteSink& sink) {
            sink(std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(plain.data()), plain.size()));
            sink(envelope);
        },
        0600, VornPrivateFile::FolderOwner::program);
    return target;
}

void crossOff(const std::filesystem::path& record)
{
    if (::unlink(record.c_str()) != 0 && errno != ENOENT) {
        throw VornPrivateFile::FileError(record, "remove", errno);
    }
}

bool isTold(const Entry& entry)
{
    const std::string name = entry.file.filename().string();
    return name.size() > fileNameSuffix.size() &&
           std::string_view(name).substr(0, name.size() - fileNameSuffix.size()).ends_with(toldMark);
}

void markTold(const Entry& entry)
{
    if (isTold(entry)) {
        return;
    }
    const std::string name = entry.file.filename().string();
    const std::filesystem::path told =
        entry.file.parent_path() /
        (name.substr(0, name.size() - fileNameSuffix.size()) + std::string(toldMark) + std::string(fileNameSuffix));
    // Never over another file: the told name of a random one is free unless this record was told already.
    if (::renameat2(AT_FDCWD, entry.file.c_str(), AT_FDCWD, told.c_str(), RENAME_NOREPLACE) != 0) {
        throw VornPrivateFile::FileError(entry.file, "rename", errno);
    }
}

std::vector<Entry> entriesFor(const std::filesystem::path& folder, std::optional<std::string_view> identity)
{
    struct Found {
        struct timespec modified {};
        Entry entry;
    };
    std::vector<Found> found;
    std::error_code problem;
    std::filesystem::directory_iterator entries(folder, problem);
    for (; !problem && entries != std::filesystem::directory_iterator(); entries.increment(problem)) {
        const std::filesystem::path& path = entries->path();
        if (!isRecordName(path.filename().string())) {
            continue;
        }
        try {
            Found one;
            if (std::optional<Entry> entry = readEntry(path, identity, one.modified)) {
                one.entry = std::move(*entry);
                found.push_back(std::move(one));
            }
        } catch (const std::system_error&) {
            // Unreadable: not a record to take in.
        }
    }
    // Oldest first, as the changes were made; the name orders records of one instant.
    std::sort(found.begin(), found.end(), [](const Found& a, const Found& b) {
        return std::tie(a.modified.tv_sec, a.modified.tv_nsec, a.entry.file) <
               std::tie(b.modified.tv_sec, b.modified.tv_nsec, b.entry.file);
    });
    std::vector<Entry> result;
    result.reserve(found.size());
    for (Found& one : found) {
        result.push_back(std::move(one.entry));
    }
    return result;
}

std::optional<Record> open(const Entry& entry, const VaultSessionKey& key)
{
    try {
        std::optional<OpenedRecord> record = openRecord(entry.file);
        if (!record || record->size < VaultHeader::minimumEnvelopeSize) {
            return std::nullopt;
        }
        const auto size = static_cast<std::size_t>(record->size);
        // The whole file with the decoder's padding after it, opened where it lies: the plaintext is never copied,
        // and the buffer wipes it when it goes.
        VornSecureBuffer bytes = VornSecureBuffer::forOverwrite(size + coding::payloadPadding());
        std::fill(bytes.data() + size, bytes.data() + bytes.size(), std::uint8_t{0});
        if (readSome(record->file.get(), bytes.data(), size) != size) {
            return std::nullopt;
        }
        const std::string_view text(reinterpret_cast<const char*>(bytes.data()), size);
        const std::optional<coding::Plain> plain = coding::parsePlain(text);
        if (!plain || plain->identity != entry.identity || plain->vault != entry.vault ||
            plain->items != entry.items || size - plain->size < VaultHeader::minimumEnvelopeSize) {
            return std::nullopt;
        }
        const std::span<std::uint8_t> envelope = bytes.mutableBytes().subspan(plain->size, size - plain->size);
        VaultCryptoEngine::openInPlace(envelope, key);
        const std::span<const std::uint8_t> payload =
            envelope.subspan(VaultHeader::headerSize, envelope.size() - VaultHeader::minimumEnvelopeSize);
        const std::size_t readable = payload.size() + VaultHeader::tagSize + coding::payloadPadding();
        std::optional<Record> opened = coding::decodePayload(payload, readable, entry.identity, entry.vault);
        // The plain part says what the sealed one holds, or the record is not what its writer wrote.
        if (!opened || coding::namedItems(opened->session, opened->changes) != entry.items) {
            return std::nullopt;
        }
        return opened;
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const std::exception&) {
        // Another key (the vault's password changed since), an altered envelope, a file that cannot be read.
        return std::nullopt;
    }
}

} // namespace KeloUnwrittenChanges
