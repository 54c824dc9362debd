/*
 * Makes a key pair by running ssh-keygen in a temporary folder and reading both files back into
 * memory. Input is checked first, then the folder is created, the tool runs, and the results are
 * read while the folder still exists. The folder object's destructor does the cleaning up, so a
 * throw at any later step goes through it too. Whether the passphrase is empty decides both the
 * argument list and the way the tool is run, and these two choices must stay in step.
 */
#include "kelo/core/services/SSHKeyAndEnvServiceKeyGeneration.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <optional>
#include <system_error>

#include "kelo/core/services/SSHAndEnvError.h"
#include "kelo/core/services/SSHKeyAndEnvServiceFingerprint.h"
#include "kelo/core/services/SSHToolProcess.h"
#include "vornkit/files/VornPaths.h"
#include "vornkit/files/VornPrivateFile.h"
#include "vornkit/process/VornProcessRunner.h"
#include "vornkit/core/VornSecureBuffer.h"
#include "vornkit/utilities/VornPlainText.h"
#include "vornkit/utilities/VornUnicodeText.h"
#include "vornkit/utilities/VornUtf8.h"
#include "vornkit/utilities/VornVisibleText.h"

namespace SSHKeyAndEnvService {
namespace {

// Key files are a few kilobytes; anything larger is not ssh-keygen's work.
constexpr std::uint64_t maximumKeyFileBytes = 1024 * 1024;
// Stands in when no fingerprint can be computed from the public key, so the pair is still
// returned.
constexpr std::string_view unknownFingerprint = "SHA256:unknown";
// ssh-keygen asks for a new passphrase twice.
constexpr int passphrasePrompts = 2;

// Overwrites the private key with zeros and removes the working folder when the generation ends, however it ends.
class WorkingFolder {
public:
    // mkdtemp replaces the six X characters in place, which is why the pattern is a modifiable
    // string and becomes the path afterwards. If this throws, the destructor does not run, and
    // there is no folder to remove.
    WorkingFolder()
    {
        const std::filesystem::path parent = keygenParentDirectory();
        std::string pattern = (parent / (std::string(keygenFolderPrefix) + "XXXXXX")).string();
        // mkdtemp creates the folder with mode 0700 in one step, so it is never open to others.
        if (::mkdtemp(pattern.data()) == nullptr) {
            const std::string reason = std::generic_category().message(errno);
            throw SSHAndEnvError::operationFailed("Cannot create the key generation folder in " + parent.string() +
                                                  ": " + reason);
        }
        m_path = pattern;
    }
    ~WorkingFolder()
    {
        // The wipe must come first, since it needs the file's name to open it. The removal uses
        // the overload that reports through an error code, because an exception leaving a
        // destructor would end the program.
        wipeFile(privateKeyPath());
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }
    WorkingFolder(const WorkingFolder&) = delete;
    WorkingFolder& operator=(const WorkingFolder&) = delete;

    [[nodiscard]] std::filesystem::path privateKeyPath() const { return m_path / "id_key"; }
    [[nodiscard]] std::filesystem::path publicKeyPath() const { return m_path / "id_key.pub"; }

private:
    static void wipeFile(const std::filesystem::path& path) noexcept
    {
        // A symbolic link is refused, so the zeros cannot land in a file elsewhere. The file is
        // opened without truncation, because its size is needed below to know how much to
        // overwrite.
        const int fd = ::open(path.c_str(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) {
            return;
        }
        struct stat info {};
        if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0) {
            const std::array<char, 4096> zeros {};
            auto left = static_cast<std::size_t>(info.st_size);
            while (left > 0) {
                // A write may take fewer bytes than offered, so the count goes down by what was
                // really written: 10000 bytes go as 4096, 4096 and 1808 when each write is
                // complete. An interrupted write is tried again; any other failure ends the loop.
                const ssize_t n = ::write(fd, zeros.data(), std::min(left, zeros.size()));
                if (n < 0 && errno == EINTR) {
                    continue;
                }
                if (n <= 0) {
                    break;
                }
                left -= static_cast<std::size_t>(n);
            }
            ::fsync(fd);
        }
        ::close(fd);
    }

    std::filesystem::path m_path;
};

std::string readKeyFile(const std::filesystem::path& path)
{
    std::optional<std::vector<std::uint8_t>> bytes = VornPrivateFile::readRegularFile(path, maximumKeyFileBytes);
    if (!bytes) {
        throw SSHAndEnvError::operationFailed("ssh-keygen wrote a key file larger than expected.");
    }
    std::string text(bytes->begin(), bytes->end());
    // The raw bytes are wiped before the text is checked, so the throw below does not leave them
    // behind in freed memory. The text itself is wiped only when refused; otherwise it passes to
    // the caller.
    vornSecureWipe(bytes->data(), bytes->size());
    if (!VornUtf8::isValid(text)) {
        vornSecureWipe(text.data(), text.size());
        throw SSHAndEnvError::operationFailed("ssh-keygen wrote a key file that is not UTF-8 text.");
    }
    return text;
}

std::string exitMessage(std::int32_t exitCode)
{
    return "ssh-keygen exited with " + VornPlainText::decimal(exitCode);
}

} // namespace

std::vector<std::string> sshKeygenArguments(SSHKeyType type, std::string_view comment,
                                            const std::filesystem::path& privateKeyPath,
                                            bool passphraseOnCommandLine)
{
    std::vector<std::string> arguments;
    switch (type) {
    case SSHKeyType::rsa4096:
        arguments = {"-t", "rsa", "-b", "4096"};
        break;
    case SSHKeyType::ed25519:
        arguments = {"-t", "ed25519"};
        break;
    }
    arguments.insert(arguments.end(), {"-a", std::string(keygenKDFRounds), "-C", std::string(comment)});
    // Without "-N", ssh-keygen asks for a passphrase even when none is wanted. An ed25519 key with
    // an empty passphrase gets "-t ed25519 -a 32 -C comment -N '' -f path -q", the quotes standing
    // for an empty argument.
    if (passphraseOnCommandLine) {
        arguments.insert(arguments.end(), {"-N", ""});
    }
    arguments.insert(arguments.end(), {"-f", privateKeyPath.string(), "-q"});
    return arguments;
}

std::filesystem::path keygenParentDirectory()
{
    std::filesystem::path runtime = VornPaths::runtimeDirectory();
    if (!runtime.empty()) {
        return runtime;
    }
    std::error_code error;
    std::filesystem::path temporary = std::filesystem::temp_directory_path(error);
    // A failed lookup of the temporary folder falls back to /tmp instead of throwing.
    return error ? std::filesystem::path("/tmp") : temporary;
}

GeneratedSSHKeyPair generateSSHKeyPair(SSHKeyType type, std::string_view comment, std::string_view passphrase)
{
    return generateSSHKeyPair(type, comment, passphrase, std::filesystem::path(sshKeygenPath));
}

GeneratedSSHKeyPair generateSSHKeyPair(SSHKeyType type, std::string_view comment, std::string_view passphrase,
                                       const std::filesystem::path& program)
{
    if (!SSHToolProcess::isExecutableFile(program)) {
        throw SSHAndEnvError::sshKeygenUnavailable();
    }
    // The explicit length of 3 keeps the NUL in the search set; a view built from the literal
    // alone would end before it.
    if (passphrase.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos) {
        // ssh-keygen reads a passphrase as one line; such a passphrase could never be typed back either.
        throw SSHAndEnvError::operationFailed("A passphrase cannot contain line breaks or NUL characters.");
    }
    // ssh-keygen writes the comment after the key on the same line: a line break there would start a second
    // key line in the public key file.
    const std::string oneLineComment = VornVisibleText::withoutControls(comment);
    // Must stay in scope until both key files have been read, since its destructor deletes them.
    WorkingFolder folder;
    const std::vector<std::string> arguments =
        sshKeygenArguments(type, oneLineComment, folder.privateKeyPath(), passphrase.empty());

    std::int32_t exitCode = 0;
    std::string standardError;
    // An empty passphrase was already given as an argument, so no prompt needs an answer; any
    // other is typed at both prompts.
    const SSHToolProcess::Outcome outcome =
        passphrase.empty() ? SSHToolProcess::run(program, arguments)
                           : SSHToolProcess::runAnsweringPrompts(program, arguments, passphrase, passphrasePrompts);
    exitCode = outcome.exitCode;
    standardError = outcome.standardError;
    if (exitCode != 0) {
        std::string message = VornUnicodeText::trimmed(standardError);
        throw SSHAndEnvError::operationFailed(message.empty() ? exitMessage(exitCode) : std::move(message));
    }

    GeneratedSSHKeyPair pair;
    pair.keyType = type;
    pair.privateKeyPEM = readKeyFile(folder.privateKeyPath());
    // The public key loses its final line break to become a bare line, while the private key above
    // is kept exactly as written.
    pair.publicKeyOpenSSH = VornUnicodeText::trimmed(readKeyFile(folder.publicKeyPath()));
    pair.fingerprintSHA256 =
        computeOpenSSHFingerprint(pair.publicKeyOpenSSH).value_or(std::string(unknownFingerprint));
    // The cleaned comment is returned, the same one ssh-keygen was given, so it can differ from
    // the caller's.
    pair.comment = oneLineComment;
    return pair;
}

} // namespace SSHKeyAndEnvService
