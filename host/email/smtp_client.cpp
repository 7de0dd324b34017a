/*
 * Holds one SMTP dialogue over a stream: lines go out, numbered replies come back, and a reply
 * either lets the dialogue go on or becomes an SmtpError. Opening a session connects, secures the
 * stream with TLS at once or after a first EHLO, then logs in, so a caller receives a session that
 * is ready for mail. Received bytes wait in one buffer that all reply reading shares, and the
 * answer to EHLO fills the sets that STARTTLS, login and sending consult. The reply to a command
 * therefore has to be read before the next command is sent.
 */
#include "email/smtp_client.hpp"


#include <algorithm>
#include <set>
#include <string_view>

#include "email/build_hooks.hpp"
#include "email/mime.hpp"
#include "email/smtp_error.hpp"
#include "email/smtp_stream.hpp"
#include "framework/platform/socket.hpp"

namespace mb::email {

namespace {

using namespace smtp_errors;

// These two bound the memory a server can make the client use, for one line and for a whole
// multi-line reply.
constexpr std::size_t kMaxReplyLine = 4096;
constexpr std::size_t kMaxReply = 64 * 1024;
// The login loop gives up after this many answers, so a server that keeps replying 334 cannot hold
// it until the deadline.
constexpr int kMaxChallenges = 10;

struct Reply {
  int code = 0;
  std::vector<std::string> lines;  // the text of each line, after the code and its separator

  // 3xx counts too: DATA is answered with 354, which asks for the message and refuses nothing.
  bool positive() const { return code >= 200 && code < 400; }
  std::string text() const {
    std::string out;
    for (const auto& l : lines) out += (out.empty() ? "" : " ") + l;
    return out;
  }
};

std::string upper_ascii(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return s;
}

// A refusal of the login that names the provider's application passwords, or a second factor.
bool wants_app_password(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  // Keep these in lower case, since they are searched in the lowered text.
  for (const char* piece : {"application-specific password", "5.7.9", "invalidsecondfactor"})
    if (text.find(piece) != std::string::npos) return true;
  return false;
}

// Keeps a copy of a secret-bearing line from lingering in freed memory.
struct WipedString {
  std::string text;
  // Runs before the string member releases its memory, while the bytes still belong to it.
  ~WipedString() { wipe(text.data(), text.size()); }
};

}  // namespace

// Both time limits keep their defaults; a longer dialogue needs `time_limit` set on the result.
SmtpTransport build_smtp_transport(const std::string& host, std::uint16_t port, const std::string& security,
                                   const std::string& username, SecretText password) {
  SmtpTransport t;
  t.host = host;
  t.port = port;
  t.implicit_tls = security == "ssl";  // exact: "SSL" or "tls" mean STARTTLS
  t.username = username;
  t.password = std::move(password);
  return t;
}

std::string client_name() {
  if (const std::string name = host_name(); !name.empty()) {
    const std::string_view n(name);
    // Only plain host-name characters may go into the EHLO line.
    const bool plain = std::all_of(n.begin(), n.end(), [](char c) {
      return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
             c == '_';
    });
    if (plain) return std::string(n);
  }
  // Reached for an empty host name and for one such as "my pc", whose space fails the test.
  return "[127.0.0.1]";
}

// `pending` outlives a single call because one network read may bring several lines, or half of
// one. The two sets describe the latest EHLO and are emptied when TLS starts.
struct SmtpSession::Impl {
  SmtpStream stream;
  std::string pending;  // bytes received but not yet read as reply lines
  std::set<std::string> extensions;
  std::set<std::string> auth_mechanisms;

  explicit Impl(SmtpStream s) : stream(std::move(s)) {}

  // One line without its line end. Throws at the end of the stream or on an oversized line.
  std::string read_line(bool reply_started) {
    // A line already received is served first; the network is read only when `pending` has no line
    // feed. If "250-a\r\n250 b\r\n" arrives at once, the first call returns "250-a" and leaves
    // "250 b\r\n" for the next.
    for (;;) {
      const auto lf = pending.find('\n');
      if (lf != std::string::npos) {
        if (lf > kMaxReplyLine) throw response("SMTP response line too long");
        std::string line = pending.substr(0, lf);
        pending.erase(0, lf + 1);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        return line;
      }
      // Without this check, a server that sends no line feed would make `pending` grow until the
      // deadline.
      if (pending.size() > kMaxReplyLine) throw response("SMTP response line too long");
      char buf[4096];
      const std::size_t n = stream.read_some(buf, sizeof buf);
      if (n == 0) {
        // A close between replies is a lost connection, a close within one is a protocol error.
        // `reply_started` is needed because `pending` can be empty between two lines of the same
        // reply.
        if (!reply_started && pending.empty()) throw network("connection closed by the server");
        throw response("incomplete response");
      }
      pending.append(buf, n);
    }
  }

  // Collects lines until one has a space, or nothing, after its code: "250-SIZE" continues the
  // reply, "250 OK" ends it. The first line gives the code; those of later lines are checked for
  // form only.
  Reply read_reply() {
    Reply reply;
    std::size_t total = 0;
    for (;;) {
      const std::string line = read_line(!reply.lines.empty());
      total += line.size() + 2;
      if (total > kMaxReply) throw response("SMTP response too large");
      const bool digits = line.size() >= 3 && std::all_of(line.begin(), line.begin() + 3, [](char c) {
                            return c >= '0' && c <= '9';
                          });
      if (!digits || (line.size() > 3 && line[3] != ' ' && line[3] != '-'))
        throw response("invalid response");
      // Cannot throw, as the three characters were just found to be digits.
      if (reply.lines.empty()) reply.code = std::stoi(line.substr(0, 3));
      reply.lines.push_back(line.size() > 4 ? line.substr(4) : std::string());
      if (line.size() == 3 || line[3] == ' ') return reply;
    }
  }

  // The copy is overwritten after sending because the line may carry credentials. `line` must hold
  // no line break, since the server would take what follows as another command.
  void send_line(std::string_view line) {
    std::string out(line);
    out += "\r\n";
    stream.write_all(out);
    wipe(out.data(), out.size());
  }

  Reply command(std::string_view line) {
    send_line(line);
    return read_reply();
  }

  // 4xx and 5xx become a refusal of the given kind, 2xx and 3xx pass, and a code such as 150 is a
  // protocol error. The result refers to the argument, so a temporary reply must be copied in the
  // same statement, as ehlo does.
  static const Reply& expect_positive(const Reply& reply, SmtpFailure refusal = SmtpFailure::server_refused) {
    if (reply.code >= 400 && reply.code < 600) throw refused(reply.code, reply.text(), refusal);
    if (!reply.positive()) throw response("invalid response");
    return reply;
  }

  void ehlo() {
    const Reply reply = expect_positive(command("EHLO " + client_name()));
    extensions.clear();
    auth_mechanisms.clear();
    // The first line is the server's greeting text, so capabilities start at the second.
    for (std::size_t i = 1; i < reply.lines.size(); ++i) {
      std::string line = upper_ascii(reply.lines[i]);
      std::replace(line.begin(), line.end(), '=', ' ');  // the old "AUTH=PLAIN LOGIN" form
      std::size_t pos = line.find(' ');
      const std::string keyword = line.substr(0, pos);
      extensions.insert(keyword);
      // In "AUTH PLAIN LOGIN" the first space is at 4: PLAIN is taken from 5, LOGIN from 11, and
      // the loop ends when no space follows. Doubled spaces give empty names, which are skipped.
      while (keyword == "AUTH" && pos != std::string::npos) {
        const std::size_t start = pos + 1;
        pos = line.find(' ', start);
        const std::string mech = line.substr(start, pos == std::string::npos ? std::string::npos : pos - start);
        if (!mech.empty()) auth_mechanisms.insert(mech);
      }
    }
  }

  void starttls(const std::string& host) {
    // Going on without the offer would mean logging in over clear text, so the session fails
    // instead.
    if (!extensions.count("STARTTLS")) throw client(SmtpFailure::starttls_missing, "STARTTLS is not supported on this server");
    expect_positive(command("STARTTLS"));
    // Whatever arrived before the handshake was not protected by it: drop it, and forget the
    // capabilities heard in clear.
    pending.clear();
    extensions.clear();
    auth_mechanisms.clear();
    stream.start_tls(host);
    // Asked again under TLS: authenticate chooses its mechanism from this second answer.
    ehlo();
  }

  void authenticate(const std::string& username, std::string_view password) {
    // Our order of preference decides, not the order the server lists them in.
    const bool plain = auth_mechanisms.count("PLAIN") > 0;
    if (!plain && !auth_mechanisms.count("LOGIN")) throw client(SmtpFailure::auth_refused, "No compatible authentication mechanism was found");

    WipedString initial;
    if (plain) {
      // PLAIN joins an empty authorization identity, the user name and the password with zero
      // bytes. The leading one needs a counted string, because the literal "\0" converts to an
      // empty one.
      WipedString raw{std::string(1, '\0') + username + '\0' + std::string(password)};
      initial.text = base64_encode(raw.text);
    }
    // PLAIN sends the credentials along with the command; LOGIN waits to be asked for the user
    // name and the password.
    Reply reply = plain ? command(WipedString{"AUTH PLAIN " + initial.text}.text) : command("AUTH LOGIN");
    int answered = 0;
    while (reply.code == 334) {
      WipedString answer;
      if (plain) {
        // A server that answers the initial response with a challenge gets the same text again.
        answer.text = initial.text;
      } else {
        const std::string challenge = upper_ascii(base64_decode(reply.text()));
        // A challenge naming neither word is taken as the user name question when it comes first,
        // and as the password question later.
        const bool wants_user = challenge.find("USER") != std::string::npos ||
                                (challenge.find("PASS") == std::string::npos && answered == 0);
        const WipedString secret{std::string(wants_user ? std::string_view(username) : password)};
        answer.text = base64_encode(secret.text);
      }
      reply = command(answer.text);
      if (++answered == kMaxChallenges) throw response("Unexpected number of challenges");
    }
    if (reply.code >= 400 && reply.code < 600) {
      // A server may quote what it was sent: nothing of the exchange goes into the detail.
      std::string text = reply.text();
      const WipedString password_b64{base64_encode(std::string(password))};
      // The encoded forms go before the password itself: replacing a short password inside an
      // encoded text first would leave the rest unmatched. An empty entry, such as `initial` under
      // LOGIN, is skipped because it would be found at 0 forever.
      for (const std::string_view secret : {std::string_view(initial.text), std::string_view(password_b64.text), password})
        for (std::size_t at; !secret.empty() && (at = text.find(secret)) != std::string::npos;) text.replace(at, secret.size(), "…");
      // A temporary refusal says nothing of the password.
      const SmtpFailure kind = wants_app_password(text) ? SmtpFailure::app_password
                               : reply.code >= 500      ? SmtpFailure::auth_refused
                                                        : SmtpFailure::server_refused;
      throw refused(reply.code, text, kind);
    }
    expect_positive(reply);
  }
};

std::chrono::milliseconds sending_time_limit(std::size_t message_bytes) {
  // A message of 1,000,000 bytes adds 125,000 ms, a little over two minutes.
  return dialogue_time_limit() + std::chrono::milliseconds(message_bytes / 8);  // 8 KiB/s ≈ 8 bytes/ms
}

SmtpSession::SmtpSession(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
SmtpSession::SmtpSession(SmtpSession&&) noexcept = default;
// Defined here because unique_ptr needs the complete Impl to destroy it.
SmtpSession::~SmtpSession() = default;

SmtpSession SmtpSession::open(const SmtpTransport& t) {
  check_server_name(t.host);
  // Fixed once before connecting, so time spent in one step is taken from the later ones.
  const auto deadline = std::chrono::steady_clock::now() + t.time_limit;
  auto impl = std::make_unique<Impl>(SmtpStream::connect(t.host, t.port, t.connect_timeout, io_timeout(), deadline));
  // Under implicit TLS the handshake precedes the greeting. Otherwise greeting and EHLO come first
  // in clear, since starttls needs the capabilities that EHLO collects.
  if (t.implicit_tls) impl->stream.start_tls(t.host);
  Impl::expect_positive(impl->read_reply());
  impl->ehlo();
  if (!t.implicit_tls) impl->starttls(t.host);
  // TLS is running by now for either value of `implicit_tls`, so the password is not sent in
  // clear.
  impl->authenticate(t.username, t.password.view());
  return SmtpSession(std::move(impl));
}

bool SmtpSession::noop() {
  try {
    return impl_->command("NOOP").positive();
  } catch (const SmtpError&) {
    // An unreadable reply lands here too, as it is also an SmtpError.
    return false;
  }
}

void SmtpSession::quit() { Impl::expect_positive(impl_->command("QUIT")); }

std::vector<std::optional<std::string>> SmtpSession::send_mail(const std::string& from,
                                                              const std::vector<std::string>& recipients,
                                                              const std::string& message) {
  const auto non_ascii = [](const std::string& s) {
    return std::any_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
  };
  // One non-ASCII address is enough to request SMTPUTF8 for the transaction. If the server did not
  // list it, the addresses go out unchanged and the server decides.
  const bool utf8 = non_ascii(from) || std::any_of(recipients.begin(), recipients.end(), non_ascii);
  const std::string utf8_param = utf8 && impl_->extensions.count("SMTPUTF8") ? " SMTPUTF8" : "";
  Impl::expect_positive(impl_->command("MAIL FROM:<" + from + ">" + utf8_param), SmtpFailure::sender_refused);
  std::vector<std::optional<std::string>> refusals;
  for (const auto& r : recipients) {
    const Reply reply = impl_->command("RCPT TO:<" + r + ">");
    if (reply.code >= 400 && reply.code < 600) {
      // The error is built for its text and not thrown, so the remaining recipients are still
      // tried.
      refusals.emplace_back(refused(reply.code, reply.text()).what());
    } else {
      Impl::expect_positive(reply);
      refusals.emplace_back();
    }
  }
  const bool any_taken = std::any_of(refusals.begin(), refusals.end(), [](const auto& r) { return !r; });
  // An empty recipient list also ends here, with an empty answer and no DATA.
  if (!any_taken) return refusals;
  // DATA has two replies: this one invites the message, the one after the text tells whether it
  // was accepted.
  Impl::expect_positive(impl_->command("DATA"), SmtpFailure::message_refused);
  impl_->stream.write_all(dot_stuffed(message));
  Impl::expect_positive(impl_->read_reply(), SmtpFailure::message_refused);
  return refusals;
}

}  // namespace mb::email
