#pragma once
// The secrets the program keeps in the credential store: the SMTP password and the user's AI key,
// with the six commands the interface has over them and the one read the host itself does, and
// the sync device key. No command answers the password or the AI key; the device key is the one
// secret the interface reads back, since it enciphers the cloud tokens itself.
#include <string>
#include <string_view>

#include "framework/commands/command_registry.hpp"
#include "keyring/credential_store.hpp"
#include "keyring/secret_buffer.hpp"

namespace mb {

// Where the secrets go: the platform store under the service "mira-bou". Tests use their own
// service name so that they never touch the program's entries.
struct Keyring {
  CredentialStore* store = &platform_credential_store();
  std::string service = "mira-bou";
};

inline constexpr std::string_view kSmtpPasswordUser = "smtp-password";
inline constexpr std::string_view kAiKeyUser = "gemini-api-key";
inline constexpr std::string_view kSyncDeviceKeyUser = "sync-device-key";

// Command bodies; failures throw CommandError with the texts the interface shows.
void set_smtp_password(const Keyring& keyring, std::string_view value);
bool has_smtp_password(const Keyring& keyring);
void clear_smtp_password(const Keyring& keyring);
void set_ai_key(const Keyring& keyring, std::string_view value);
bool has_ai_key(const Keyring& keyring);
void clear_ai_key(const Keyring& keyring);

// The sync device key: standard base64 (with padding) of 32 bytes. Made from the system's secure
// random source and stored first when the entry is missing or does not hold such a text; the
// same key is answered afterwards. Throws CommandError when the store cannot keep it, so that no
// caller ever uses a key that was not stored.
SecretText sync_device_key(const Keyring& keyring);

// The stored SMTP password, for the e-mail commands; throws CommandError
// ("aucun mot de passe email enregistré" for any failure to read it).
SecretText read_smtp_password(const Keyring& keyring = Keyring{});

namespace keyring {

// The seven commands' rows; they run on the receiving thread and need no grant.
std::vector<CommandRow> commands(const Keyring& keyring = Keyring{});

}  // namespace keyring

}  // namespace mb
