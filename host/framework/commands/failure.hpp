#pragma once
// What a failed call answers: a kind the interface switches on, and a detail for the console. The
// interface chooses what the user reads from the kind alone, so a detail may be reworded freely;
// a kind's name may not (the interface's table of kinds holds the same names).
#include <cstdint>
#include <exception>
#include <string>
#include <string_view>

namespace mb {

enum class FailureKind : std::uint8_t {
  invalid,          // an argument or a request the command cannot take as it is
  not_found,        // a file, a folder, a command, an entry that does not exist
  denied,           // outside the granted places, or refused by the system's rights
  disk_full,        // no room left to write
  busy,             // the same work is already running, a port is taken, a service is saturated
  too_large,        // more than a limit allows
  damaged,          // stored data that cannot be read as what it should be
  unsupported,      // a format or an option this program does not handle
  timeout,          // no answer in time
  unreachable,      // a server or a service that cannot be reached
  cancelled,        // given up in favour of a newer request
  database,         // the database refused the statement
  constraint,       // a row the database's rules refuse (a constraint, a value of the wrong type)
  dialog,           // a file dialog that could not be shown
  no_password,      // no SMTP password is stored
  not_backup,       // a file that is not one of our backups
  no_database,      // a backup without its database
  newer_version,    // a backup made by a newer version of the program
  tls,              // the secure connection could not be set up
  tls_certificate,  // the server's certificate is not trusted for its name
  smtp_unreachable,      // the mail server cannot be reached
  smtp_auth,             // the mail server refused the login
  smtp_app_password,     // the provider wants an application password
  smtp_no_starttls,      // STARTTLS required but not offered on this port
  smtp_sender_refused,   // the server refused the sender's address
  smtp_invalid_sender,   // the sender's address cannot be read
  smtp_message_refused,  // the server refused the message itself
  smtp_refused,          // any other refusal by the mail server
  smtp_connection_lost,  // the connection broke during the dialogue
  smtp_protocol,         // a reply that cannot be read
  smtp_request,          // the message the page asked for cannot be built as asked
  failed,           // a failure of no finer kind
  internal,         // a fault of the program itself
};

// The kind's name as the interface reads it.
std::string_view kind_name(FailureKind kind);

struct Failure {
  FailureKind kind = FailureKind::internal;
  std::string detail;

  // A listener that only logs or compares the text may take the failure as its detail.
  operator std::string() const { return detail; }
};

// The kind of an operating-system error number (ENOENT, EACCES, ENOSPC…).
FailureKind kind_of_errno(int error);

// The failure an exception stands for: a CommandError's own, a system error's by its number,
// anything else `internal`.
Failure failure_of(const std::exception& e);

}  // namespace mb
