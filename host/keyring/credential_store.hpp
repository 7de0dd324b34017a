#pragma once
// The operating system's credential store, seen through the three operations the program needs.
// Each platform supplies one implementation; everything above it (limits, text encoding, the
// commands) is shared.
#include <memory>
#include <string>
#include <string_view>

#include "keyring/credential_error.hpp"
#include "keyring/secret_buffer.hpp"

namespace mb {

// One stored credential: a service and a user name; the target name "user.service" is its
// label in the store.
struct CredentialEntry {
  std::string service;
  std::string user;
  std::string target;
};

// Builds the entry, checking the limits every store shares; throws CredentialError.
CredentialEntry make_entry(std::string_view service, std::string_view user);

// Limit of a stored secret, in bytes of its UTF-16 form (1,280 code units).
inline constexpr std::size_t kMaxSecretBytes = 2560;

class CredentialStore {
 public:
  virtual ~CredentialStore() = default;
  // Writes the secret (UTF-16LE bytes), replacing any previous one.
  virtual void write(const CredentialEntry& entry, const SecretBytes& secret) = 0;
  // Throws CredentialError::no_entry() when nothing is stored.
  virtual SecretBytes read(const CredentialEntry& entry) = 0;
  // Throws CredentialError::no_entry() when nothing is stored.
  virtual void remove(const CredentialEntry& entry) = 0;
};

// The store of this platform (the Secret Service on Linux), shared by the whole process.
CredentialStore& platform_credential_store();

}  // namespace mb
