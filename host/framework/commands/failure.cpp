/*
 * Translates between the three forms of a failure: an exception, a kind with its detail, and the
 * name the page reads. `failure_of` picks the kind from the exception's real type and sends system
 * error numbers through `kind_of_errno`; `kind_name` then gives the text for the answer. The
 * functions hold no state, so any thread may call them.
 */
#include "framework/commands/failure.hpp"

#include <cerrno>
#include <new>
#include <system_error>

#include "framework/commands/call.hpp"

namespace mb {

std::string_view kind_name(FailureKind kind) {
  // There is no default case, so a compiler that checks switches over enums can point out a newly
  // added kind without a name here.
  switch (kind) {
    case FailureKind::invalid: return "invalid";
    case FailureKind::not_found: return "not_found";
    case FailureKind::denied: return "denied";
    case FailureKind::disk_full: return "disk_full";
    case FailureKind::busy: return "busy";
    case FailureKind::too_large: return "too_large";
    case FailureKind::damaged: return "damaged";
    case FailureKind::unsupported: return "unsupported";
    case FailureKind::timeout: return "timeout";
    case FailureKind::unreachable: return "unreachable";
    case FailureKind::cancelled: return "cancelled";
    case FailureKind::database: return "database";
    case FailureKind::constraint: return "constraint";
    case FailureKind::dialog: return "dialog";
    case FailureKind::no_password: return "no_password";
    case FailureKind::not_backup: return "not_backup";
    case FailureKind::no_database: return "no_database";
    case FailureKind::newer_version: return "newer_version";
    case FailureKind::tls: return "tls";
    case FailureKind::tls_certificate: return "tls_certificate";
    case FailureKind::smtp_unreachable: return "smtp_unreachable";
    case FailureKind::smtp_auth: return "smtp_auth";
    case FailureKind::smtp_app_password: return "smtp_app_password";
    case FailureKind::smtp_no_starttls: return "smtp_no_starttls";
    case FailureKind::smtp_sender_refused: return "smtp_sender_refused";
    case FailureKind::smtp_invalid_sender: return "smtp_invalid_sender";
    case FailureKind::smtp_message_refused: return "smtp_message_refused";
    case FailureKind::smtp_refused: return "smtp_refused";
    case FailureKind::smtp_connection_lost: return "smtp_connection_lost";
    case FailureKind::smtp_protocol: return "smtp_protocol";
    case FailureKind::smtp_request: return "smtp_request";
    case FailureKind::failed: return "failed";
    case FailureKind::internal: return "internal";
  }
  // Reached only by a value outside the enum, such as one made by a cast.
  return "internal";
}

FailureKind kind_of_errno(int error) {
  // Several numbers share a kind when the user faces the same situation: ENOSPC (no space) and
  // EDQUOT (quota used up) both give `disk_full`. A number not listed becomes `failed`, not
  // `internal`, because the system refused something and the program is not at fault.
  switch (error) {
    case ENOENT:
    case ENOTDIR: return FailureKind::not_found;
    case EACCES:
    case EPERM:
    case EROFS: return FailureKind::denied;
    case ENOSPC:
    case EDQUOT: return FailureKind::disk_full;
    case EBUSY:
    case EADDRINUSE:
    case ETXTBSY: return FailureKind::busy;
    case EFBIG:
    case ENAMETOOLONG: return FailureKind::too_large;
    case ETIMEDOUT: return FailureKind::timeout;
    case ECONNREFUSED:
    case EHOSTUNREACH:
    case ENETUNREACH: return FailureKind::unreachable;
    case EINVAL:
    case EISDIR: return FailureKind::invalid;
    default: return FailureKind::failed;
  }
}

Failure failure_of(const std::exception& e) {
  // The cast looks at the object's real type, so pass the caught exception by reference; a copy
  // made as std::exception would lose its kind and end as `internal`.
  if (const auto* command = dynamic_cast<const CommandError*>(&e)) return command->failure();
  // std::filesystem_error is one of these; its code is the system's error number.
  if (const auto* system = dynamic_cast<const std::system_error*>(&e)) {
    const std::error_code& code = system->code();
    // Other categories number their errors on their own. A stream failure can carry the value 1,
    // which read as an errno would be EPERM and wrongly give `denied`; it gives `failed` instead.
    if (code.category() == std::generic_category() || code.category() == std::system_category())
      return {kind_of_errno(code.value()), e.what()};
    return {FailureKind::failed, e.what()};
  }
  // What is left, such as a failed allocation or a JSON library error, counts as a fault of the
  // program.
  return {FailureKind::internal, e.what()};
}

}  // namespace mb
