#pragma once
// Failures of the credential layer. Their texts reach the interface unchanged, so they never
// contain a secret: only the store's own description of what went wrong.
#include <cstddef>
#include <string>

#include "framework/commands/call.hpp"

namespace mb {

class CredentialError : public CommandError {
 public:
  enum class Kind {
    StoreFailure,     // the store answered with an error
    NoStorageAccess,  // the store cannot be reached or opened (no service, locked, refused)
    NoEntry,          // nothing stored under this entry
    BadEncoding,      // the stored bytes are not UTF-16 text
    TooLong,          // an attribute or the secret exceeds the store's limit
    Invalid,          // an attribute the store cannot take
  };

  static CredentialError store_failure(const std::string& message) {
    return {Kind::StoreFailure, "Platform secure storage failure: " + message};
  }
  static CredentialError no_storage_access(const std::string& message) {
    return {Kind::NoStorageAccess, "Couldn't access platform secure storage: " + message};
  }
  static CredentialError no_entry() { return {Kind::NoEntry, "No matching entry found in secure storage"}; }
  static CredentialError bad_encoding() { return {Kind::BadEncoding, "Data is not UTF-8 encoded"}; }
  static CredentialError too_long(const std::string& attribute, std::size_t limit) {
    return {Kind::TooLong,
            "Attribute '" + attribute + "' is longer than platform limit of " + std::to_string(limit) + " chars"};
  }
  static CredentialError invalid(const std::string& attribute, const std::string& reason) {
    return {Kind::Invalid, "Attribute " + attribute + " is invalid: " + reason};
  }

  Kind kind() const { return kind_; }

 private:
  CredentialError(Kind kind, const std::string& text) : CommandError(failure_kind(kind), text), kind_(kind) {}
  static FailureKind failure_kind(Kind kind) {
    switch (kind) {
      case Kind::NoEntry: return FailureKind::not_found;
      case Kind::BadEncoding: return FailureKind::damaged;
      case Kind::TooLong: return FailureKind::too_large;
      case Kind::Invalid: return FailureKind::invalid;
      case Kind::StoreFailure:
      case Kind::NoStorageAccess: break;
    }
    return FailureKind::failed;
  }
  Kind kind_;
};

}  // namespace mb
