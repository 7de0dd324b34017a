// The credential store on Linux: the Secret Service (GNOME Keyring, KWallet…) through libsecret.
// One item per entry in the default collection, found by its "service" and "username"
// attributes and labelled with the entry's target name. The secret is kept as the UTF-16LE
// bytes the shared layer hands over, so text that does not decode stays detectable on read.
#include <libsecret/secret.h>

#include <memory>

#include "framework/platform/gref.hpp"
#include "keyring/credential_store.hpp"

namespace mb {

template <>
struct GFree<SecretValue> {
  void operator()(SecretValue* value) const noexcept { secret_value_unref(value); }
};

namespace {

using ServicePtr = GRef<SecretService>;
using ValuePtr = GOwned<SecretValue>;
using AttributesPtr = GOwned<GHashTable>;

// Items match on their two attributes only, whichever program wrote them.
const SecretSchema* schema() {
  static const SecretSchema s = {
      "fr.mirabou.desktop.Credential",
      SECRET_SCHEMA_DONT_MATCH_NAME,
      {{"service", SECRET_SCHEMA_ATTRIBUTE_STRING},
       {"username", SECRET_SCHEMA_ATTRIBUTE_STRING},
       {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
      0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
  return &s;
}

// The table borrows the entry's strings; it must not outlive the entry.
AttributesPtr attributes(const CredentialEntry& entry) {
  AttributesPtr table(g_hash_table_new(g_str_hash, g_str_equal));
  g_hash_table_insert(table.get(), const_cast<char*>("service"), const_cast<char*>(entry.service.c_str()));
  g_hash_table_insert(table.get(), const_cast<char*>("username"), const_cast<char*>(entry.user.c_str()));
  return table;
}

// A store that cannot be reached, is locked or whose prompt was dismissed is "not accessible";
// anything else it answers is a store failure.
bool is_access_error(const GError* e) {
  return g_error_matches(e, SECRET_ERROR, SECRET_ERROR_IS_LOCKED) ||
         g_error_matches(e, G_IO_ERROR, G_IO_ERROR_CANCELLED) || g_error_matches(e, G_IO_ERROR, G_IO_ERROR_CLOSED) ||
         g_error_matches(e, G_DBUS_ERROR, G_DBUS_ERROR_SERVICE_UNKNOWN) ||
         g_error_matches(e, G_DBUS_ERROR, G_DBUS_ERROR_NAME_HAS_NO_OWNER) ||
         g_error_matches(e, G_DBUS_ERROR, G_DBUS_ERROR_NO_REPLY) ||
         g_error_matches(e, G_DBUS_ERROR, G_DBUS_ERROR_DISCONNECTED);
}

[[noreturn]] void fail(const GOwned<GError>& e) {
  if (is_access_error(e.get())) throw CredentialError::no_storage_access(e->message);
  throw CredentialError::store_failure(e->message);
}

// libsecret keeps one connection per process; getting it again is cheap once it exists.
ServicePtr connect() {
  GOwned<GError> error;
  ServicePtr service(secret_service_get_sync(SECRET_SERVICE_OPEN_SESSION, nullptr, out_arg(error)));
  if (!service) throw CredentialError::no_storage_access(error ? error->message : "no Secret Service");
  return service;
}

class SecretServiceStore final : public CredentialStore {
 public:
  void write(const CredentialEntry& entry, const SecretBytes& secret) override {
    ServicePtr service = connect();
    // libsecret copies the bytes into its own memory, which it wipes when the value goes.
    ValuePtr value(secret_value_new(reinterpret_cast<const gchar*>(secret.data()), static_cast<gssize>(secret.size()),
                                    "application/octet-stream"));
    GOwned<GError> error;
    if (!secret_service_store_sync(service.get(), schema(), attributes(entry).get(), SECRET_COLLECTION_DEFAULT,
                                   entry.target.c_str(), value.get(), nullptr, out_arg(error)))
      fail(error);
  }

  SecretBytes read(const CredentialEntry& entry) override {
    ServicePtr service = connect();
    GOwned<GError> error;
    ValuePtr value(secret_service_lookup_sync(service.get(), schema(), attributes(entry).get(), nullptr, out_arg(error)));
    if (error) fail(error);
    if (!value) throw CredentialError::no_entry();
    gsize size = 0;
    const gchar* bytes = secret_value_get(value.get(), &size);
    return SecretBytes(reinterpret_cast<const std::uint8_t*>(bytes), size);
  }

  void remove(const CredentialEntry& entry) override {
    ServicePtr service = connect();
    GOwned<GError> error;
    const gboolean removed =
        secret_service_clear_sync(service.get(), schema(), attributes(entry).get(), nullptr, out_arg(error));
    if (error) fail(error);
    if (!removed) throw CredentialError::no_entry();
  }
};

}  // namespace

CredentialStore& platform_credential_store() {
  static SecretServiceStore store;
  return store;
}

}  // namespace mb
