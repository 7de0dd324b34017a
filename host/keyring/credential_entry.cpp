#include "credential_store.hpp"

namespace mb {

namespace {
// The strictest limits among the platforms' stores, applied everywhere so that an entry that
// works on one platform works on all (lengths in bytes of the UTF-8 text).
constexpr std::size_t kMaxUser = 513;
constexpr std::size_t kMaxTarget = 32767;
}  // namespace

CredentialEntry make_entry(std::string_view service, std::string_view user) {
  CredentialEntry entry{std::string(service), std::string(user), std::string(user) + "." + std::string(service)};
  if (entry.user.size() > kMaxUser) throw CredentialError::too_long("user", kMaxUser);
  if (entry.target.empty()) throw CredentialError::invalid("target", "cannot be empty");
  if (entry.target.size() > kMaxTarget) throw CredentialError::too_long("target", kMaxTarget);
  return entry;
}

}  // namespace mb
