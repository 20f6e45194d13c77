// Detached Ed25519 signatures of downloaded programs and libraries: the
// signature of "<url>" is the 64 raw bytes at "<url>.sig", checked against
// the publisher's public key (PEM). Without a key nothing verifies.
#pragma once

#include <cstddef>
#include <string>

namespace tessaro {

// The most a signature download may bring (a signature is 64 bytes).
inline constexpr size_t kSignatureLimit = 4 * 1024;

// A program or a library by its content: ELF, or a script ("#!").
bool IsProgramContent(const std::string& firstBytes);

bool VerifySignature(const std::string& data, const std::string& signature, const std::string& publicKeyPem);

}  // namespace tessaro
