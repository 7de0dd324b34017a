#include "keyring_commands.hpp"

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <algorithm>
#include <mutex>
#include <optional>

#include "framework/commands/unicode_text.hpp"
#include "keyring/utf16.hpp"

namespace mb {

namespace {

// Checks the secret against the store's limit before anything is written.
SecretBytes encode_secret(std::string_view value) {
  const auto units = utf16_length(value);
  if (!units) throw CredentialError::invalid("password", "not valid UTF-8");
  if (*units * 2 > kMaxSecretBytes) throw CredentialError::too_long("password encoded as UTF-16", kMaxSecretBytes);
  return encode_utf16le(value);
}

void write_secret(const Keyring& keyring, std::string_view user, std::string_view value) {
  const CredentialEntry entry = make_entry(keyring.service, user);
  keyring.store->write(entry, encode_secret(value));
}

// The secret as text; throws CredentialError for any failure, undecodable bytes included.
SecretText read_secret(const Keyring& keyring, const CredentialEntry& entry) {
  const SecretBytes bytes = keyring.store->read(entry);
  auto text = decode_utf16le(bytes);
  if (!text) throw CredentialError::bad_encoding();
  return std::move(*text);
}

bool has_secret(const Keyring& keyring, std::string_view user) {
  try {
    read_secret(keyring, make_entry(keyring.service, user));
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

void clear_secret(const Keyring& keyring, std::string_view user) {
  try {
    keyring.store->remove(make_entry(keyring.service, user));
  } catch (const CredentialError& e) {
    if (e.kind() != CredentialError::Kind::NoEntry) throw;
  }
}

constexpr std::size_t kDeviceKeyBytes = 32;
constexpr std::size_t kDeviceKeyText = 44;  // base64 of 32 bytes, one "=" of padding

// 43 characters of the base64 alphabet and the one "=": anything else is not a key we made.
bool is_device_key_text(std::string_view text) {
  if (text.size() != kDeviceKeyText || text.back() != '=') return false;
  for (char c : text.substr(0, kDeviceKeyText - 1)) {
    const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/';
    if (!ok) return false;
  }
  return true;
}

SecretText new_device_key_text() {
  SecretBytes bytes(kDeviceKeyBytes);
  if (RAND_bytes(bytes.data(), static_cast<int>(bytes.size())) != 1)
    throw CommandError(FailureKind::internal, "source aléatoire indisponible");
  SecretText text(kDeviceKeyText);
  // EVP_EncodeBlock writes the text and its terminating NUL.
  SecretBytes encoded(kDeviceKeyText + 1);
  EVP_EncodeBlock(encoded.data(), bytes.data(), static_cast<int>(bytes.size()));
  std::copy_n(encoded.data(), kDeviceKeyText, text.data());
  return text;
}

// The stored key, or nothing when the entry is missing or holds no key of ours. Any other
// failure of the store reaches the caller: a key made then could not be kept.
std::optional<SecretText> read_device_key(const Keyring& keyring, const CredentialEntry& entry) {
  try {
    SecretText text = read_secret(keyring, entry);
    if (is_device_key_text(text.view())) return text;
  } catch (const CredentialError& e) {
    if (e.kind() != CredentialError::Kind::NoEntry && e.kind() != CredentialError::Kind::BadEncoding) throw;
  }
  return std::nullopt;
}

}  // namespace

void set_smtp_password(const Keyring& keyring, std::string_view value) {
  // Blanks are kept: a password may legitimately begin or end with them.
  if (value.empty()) throw CommandError(FailureKind::invalid, "mot de passe vide");
  write_secret(keyring, kSmtpPasswordUser, value);
}

bool has_smtp_password(const Keyring& keyring) { return has_secret(keyring, kSmtpPasswordUser); }

void clear_smtp_password(const Keyring& keyring) { clear_secret(keyring, kSmtpPasswordUser); }

void set_ai_key(const Keyring& keyring, std::string_view value) {
  // Keys are pasted from web pages and mails, often with a stray space or line break.
  const std::string_view key = trim_white_space(value);
  if (key.empty()) throw CommandError(FailureKind::invalid, "clé vide");
  write_secret(keyring, kAiKeyUser, key);
}

bool has_ai_key(const Keyring& keyring) { return has_secret(keyring, kAiKeyUser); }

void clear_ai_key(const Keyring& keyring) { clear_secret(keyring, kAiKeyUser); }

SecretText read_smtp_password(const Keyring& keyring) {
  const CredentialEntry entry = make_entry(keyring.service, kSmtpPasswordUser);
  try {
    return read_secret(keyring, entry);
  } catch (const std::exception&) {
    throw CommandError(FailureKind::no_password, "aucun mot de passe email enregistré");
  }
}

SecretText sync_device_key(const Keyring& keyring) {
  // Two first calls side by side must not each make a key: the loser's tokens would be
  // enciphered under a key that no longer exists.
  static std::mutex making;
  const std::lock_guard<std::mutex> lock(making);
  const CredentialEntry entry = make_entry(keyring.service, kSyncDeviceKeyUser);
  if (auto stored = read_device_key(keyring, entry)) return std::move(*stored);
  SecretText made = new_device_key_text();
  keyring.store->write(entry, encode_secret(made.view()));
  return made;
}

namespace keyring {

std::vector<CommandRow> commands(const Keyring& keyring) {
  const auto value = [](const json& args) -> std::string_view { return args.at("value").get_ref<const std::string&>(); };
  const auto row = [](const char* name, std::vector<ArgSpec> args, std::function<ojson(const json&)> body) {
    return CommandRow{name, std::move(args), RunMode::MainThread, std::nullopt, returning(std::move(body))};
  };
  const std::vector<ArgSpec> value_arg = {{"value", args::text()}};
  return {
      row("keyring_set_ai_key", value_arg,
          [keyring, value](const json& args) {
            set_ai_key(keyring, value(args));
            return nullptr;
          }),
      row("keyring_has_ai_key", {}, [keyring](const json&) { return has_ai_key(keyring); }),
      row("keyring_clear_ai_key", {},
          [keyring](const json&) {
            clear_ai_key(keyring);
            return nullptr;
          }),
      row("keyring_set_smtp_password", value_arg,
          [keyring, value](const json& args) {
            set_smtp_password(keyring, value(args));
            return nullptr;
          }),
      row("keyring_has_smtp_password", {}, [keyring](const json&) { return has_smtp_password(keyring); }),
      row("keyring_clear_smtp_password", {},
          [keyring](const json&) {
            clear_smtp_password(keyring);
            return nullptr;
          }),
      row("keyring_sync_device_key", {}, [keyring](const json&) { return ojson(sync_device_key(keyring).str()); }),
  };
}

}  // namespace keyring

}  // namespace mb
