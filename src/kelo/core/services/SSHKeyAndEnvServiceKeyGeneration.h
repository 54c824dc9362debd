#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "kelo/core/services/GeneratedSSHKeyPair.h"
#include "kelo/core/services/SSHKeyType.h"

// Key pairs made by the system's ssh-keygen in a private folder of their own, read back, and wiped from disk
// before the call returns or throws.
namespace SSHKeyAndEnvService {

inline constexpr std::string_view sshKeygenPath = "/usr/bin/ssh-keygen";
// Name prefix of the private working folder (made with mkdtemp, mode 0700).
inline constexpr std::string_view keygenFolderPrefix = "vornkelo-keygen-";
// Key-derivation rounds for an encrypted private key.
inline constexpr std::string_view keygenKDFRounds = "32";

// The arguments given to ssh-keygen. With `passphraseOnCommandLine` the empty passphrase is passed as "-N" "";
// a passphrase that is not empty never goes on the command line: it is typed at ssh-keygen's prompts through a
// private pseudo-terminal instead, so "-N" is left out.
[[nodiscard]] std::vector<std::string> sshKeygenArguments(SSHKeyType type, std::string_view comment,
                                                          const std::filesystem::path& privateKeyPath,
                                                          bool passphraseOnCommandLine);

// The folder ssh-keygen writes into: $XDG_RUNTIME_DIR when there is one, else the system's temporary folder.
[[nodiscard]] std::filesystem::path keygenParentDirectory();

// Generates a pair through /usr/bin/ssh-keygen. Blocks until it exits. Throws SSHAndEnvError
// (`sshKeygenUnavailable`, `operationFailed` with ssh-keygen's message or "ssh-keygen exited with N", or
// naming the folder and the system's reason when the working folder cannot be made, `launchFailed` when the
// program cannot be started), and VornPrivateFile::FileError when a key file cannot be read. Nothing is left on
// disk on any path.
[[nodiscard]] GeneratedSSHKeyPair generateSSHKeyPair(SSHKeyType type, std::string_view comment,
                                                     std::string_view passphrase);

// The same with another program in place of ssh-keygen (tests use it to make the tool fail).
[[nodiscard]] GeneratedSSHKeyPair generateSSHKeyPair(SSHKeyType type, std::string_view comment,
                                                     std::string_view passphrase,
                                                     const std::filesystem::path& program);

} // namespace SSHKeyAndEnvService
