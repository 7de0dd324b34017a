/*
 * Plays the AI service over real TLS on loopback, with certificates generated in memory. An
 * authority signs the server's certificate, and its PEM text is what a client has to trust. The
 * scripted service runs an HTTPS server on its own thread: a request is recorded, its token
 * checked, and the next scripted answer taken and perhaps held back. A mutex guards the script,
 * records and counters shared with the test's thread, and a condition variable ends the waits. The
 * raw capture does without an HTTP parser: its thread accepts one connection and keeps the text of
 * the head.
 */
#include "fake_ai_service.hpp"

#include <httplib.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509v3.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/ssl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <thread>

namespace mb::fakes {

namespace {

// --- a throw-away authority and server certificate, made in memory at every start -------------

struct KeyFree {
  void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
};
struct CertFree {
  void operator()(X509* c) const { X509_free(c); }
};
using Key = std::unique_ptr<EVP_PKEY, KeyFree>;
using Cert = std::unique_ptr<X509, CertFree>;

void add_extension(X509* cert, X509V3_CTX* ctx, int nid, const char* value) {
  // The context supplies the certificates that values such as "hash" and "keyid" are computed
  // from. X509_add_ext stores a copy, so the extension is freed here.
  X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, ctx, nid, value);
  if (!ext || !X509_add_ext(cert, ext, -1)) throw std::runtime_error("cannot add a certificate extension");
  X509_EXTENSION_free(ext);
}

// A null issuer makes a self-signed authority; otherwise the result is a server certificate signed
// with the issuer's key. The subject's public key has to be set before the extensions, because the
// key identifier is a hash of it.
Cert make_certificate(EVP_PKEY* key, const char* common_name, X509* issuer, EVP_PKEY* signer) {
  Cert cert(X509_new());
  X509* x = cert.get();
  // Version numbers count from zero, so 2 means X.509 v3, the version that allows extensions.
  X509_set_version(x, 2);
  std::uint32_t serial = 0;
  RAND_bytes(reinterpret_cast<unsigned char*>(&serial), sizeof serial);
  // Dropping one bit leaves at most 31, so the serial stays non-negative even where long has 32
  // bits.
  ASN1_INTEGER_set(X509_get_serialNumber(x), static_cast<long>(serial >> 1));
  // Starting an hour in the past tolerates a client clock that runs slightly behind.
  X509_gmtime_adj(X509_getm_notBefore(x), -3600);
  X509_gmtime_adj(X509_getm_notAfter(x), 7 * 24 * 3600);
  X509_set_pubkey(x, key);
  X509_NAME* name = X509_get_subject_name(x);
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(common_name), -1, -1, 0);
  X509_set_issuer_name(x, issuer ? X509_get_subject_name(issuer) : name);

  X509V3_CTX ctx;
  X509V3_set_ctx_nodb(&ctx);
  X509V3_set_ctx(&ctx, issuer ? issuer : x, x, nullptr, nullptr, 0);
  if (!issuer) {
    add_extension(x, &ctx, NID_basic_constraints, "critical,CA:TRUE");
    add_extension(x, &ctx, NID_key_usage, "critical,keyCertSign,cRLSign");
    add_extension(x, &ctx, NID_subject_key_identifier, "hash");
  } else {
    add_extension(x, &ctx, NID_basic_constraints, "critical,CA:FALSE");
    add_extension(x, &ctx, NID_key_usage, "critical,digitalSignature");
    add_extension(x, &ctx, NID_ext_key_usage, "serverAuth");
    add_extension(x, &ctx, NID_subject_key_identifier, "hash");
    // Copies the issuer's subject key identifier, so the authority must already carry one.
    add_extension(x, &ctx, NID_authority_key_identifier, "keyid:always");
    // Clients match the host they connect to against these names, so the address used in url() has
    // to be among them.
    add_extension(x, &ctx, NID_subject_alt_name, "IP:127.0.0.1,DNS:localhost");
  }
  // Signing comes last because the signature covers the fields and extensions set above.
  if (!X509_sign(x, signer, EVP_sha256())) throw std::runtime_error("cannot sign a certificate");
  return cert;
}

std::string to_pem(X509* cert) {
  BIO* bio = BIO_new(BIO_s_mem());
  PEM_write_bio_X509(bio, cert);
  char* data = nullptr;
  const long n = BIO_get_mem_data(bio, &data);
  // The memory still belongs to the BIO, so it is copied before the BIO is freed.
  std::string out(data, static_cast<size_t>(n));
  BIO_free(bio);
  return out;
}

// A fresh authority and a certificate for 127.0.0.1 signed by it.
struct Authority {
  Key ca_key{EVP_EC_gen("P-256")};
  Key server_key{EVP_EC_gen("P-256")};
  Cert ca;
  Cert leaf;
  std::string ca_pem;
  Authority() {
    // The authority is made first because the server certificate takes its issuer name and key
    // identifier from it.
    if (!ca_key || !server_key) throw std::runtime_error("cannot make keys");
    ca = make_certificate(ca_key.get(), "MiraBou test authority", nullptr, ca_key.get());
    leaf = make_certificate(server_key.get(), "127.0.0.1", ca.get(), ca_key.get());
    ca_pem = to_pem(ca.get());
  }
};

std::string lower(std::string s) {
  // tolower is undefined for negative values, hence the unsigned char for bytes above 127.
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

}  // namespace

// Compares exactly, so the caller passes lower case. With repeated headers the first one wins, and
// the pointer is valid only as long as this record and its header list stay unchanged.
const std::string* RecordedRequest::header(const std::string& lower_name) const {
  for (const auto& [name, value] : headers)
    if (name == lower_name) return &value;
  return nullptr;
}

ScriptedAnswer chat_answer(const std::string& content) {
  nlohmann::json body = {{"id", "chat-1"},
                         {"choices", {{{"index", 0}, {"message", {{"role", "assistant"}, {"content", content}}}}}}};
  ScriptedAnswer answer;
  answer.body = body.dump();
  return answer;
}

struct FakeAiService::Impl {
  std::string token;
  std::string ca_pem;
  std::unique_ptr<httplib::SSLServer> server;
  std::thread thread;
  int port = 0;

  // Guards the members below it. The token, PEM text and port are set before the server thread
  // starts and are not changed afterwards.
  mutable std::mutex mutex;
  std::condition_variable released;
  bool stopping = false;
  std::deque<ScriptedAnswer> script;
  std::vector<RecordedRequest> requests;
  int in_flight = 0;
  int max_in_flight = 0;

  void handle(const httplib::Request& req, httplib::Response& res) {
    RecordedRequest record{req.method, req.path, {}, req.body, req.remote_port};
    // These four entries describe the connection and are added by the HTTP library, not sent by
    // the client.
    for (const auto& [name, value] : req.headers)
      if (name != "REMOTE_ADDR" && name != "REMOTE_PORT" && name != "LOCAL_ADDR" && name != "LOCAL_PORT")
        record.headers.emplace_back(lower(name), value);

    // Held until the handler returns, except while it waits below. Requests therefore overlap in
    // the count only when an earlier one is waiting.
    std::unique_lock lock(mutex);
    // Recorded and counted before the token check, so refused requests show up in the tests too.
    requests.push_back(record);
    max_in_flight = std::max(max_in_flight, ++in_flight);
    // Wakes delayed answers that wait for a number of simultaneous requests.
    released.notify_all();
    struct Leave {
      Impl* self;
      // Runs on every return path and still under the mutex, since the lock was declared earlier
      // and is destroyed later.
      ~Leave() { --self->in_flight; }
    } leave{this};

    const std::string* presented = record.header("x-mrbu-token");
    if (!presented || *presented != token) {
      res.status = 401;
      res.set_content("jeton d'accès invalide", "text/plain; charset=utf-8");
      return;
    }
    if (script.empty()) {
      res.status = req.method == "GET" ? 204 : 500;
      if (req.method != "GET") res.set_content(R"({"error":{"message":"no scripted answer"}})", "application/json");
      return;
    }
    // Taken off the queue before any waiting, so a request arriving meanwhile gets the next
    // answer.
    ScriptedAnswer answer = std::move(script.front());
    script.pop_front();

    if (answer.delay.count() > 0) {
      released.wait_for(lock, answer.delay, [this, &answer] {
        // Tests the highest count reached, not the current one. With release_at_in_flight = 2, a
        // second request ends the delay even if it has already left when this thread wakes.
        return stopping || (answer.release_at_in_flight > 0 && max_in_flight >= answer.release_at_in_flight);
      });
    }
    // Comes after the delay, and ends only when the destructor sets stopping.
    if (answer.mode == ScriptedAnswer::Mode::Hang) released.wait(lock, [this] { return stopping; });
    res.status = answer.status;
    if (!answer.location.empty()) res.set_header("Location", answer.location);
    if (answer.mode == ScriptedAnswer::Mode::Truncated) {
      // Announces the whole length, sends half of it and gives up: the connection closes.
      auto body = std::make_shared<std::string>(answer.body);
      // The provider is called after this handler has returned, so it shares ownership of the
      // body. For 11 bytes, the first call sends 5 and the next, at offset 5, returns false.
      res.set_content_provider(body->size(), answer.content_type,
                               [body](size_t offset, size_t, httplib::DataSink& sink) {
                                 if (offset > 0) return false;
                                 sink.write(body->data(), body->size() / 2);
                                 return true;
                               });
      return;
    }
    res.set_content(answer.body, answer.content_type);
  }
};

FakeAiService::FakeAiService(std::string token) : impl_(std::make_unique<Impl>()) {
  impl_->token = std::move(token);
  Authority authority;
  impl_->ca_pem = authority.ca_pem;

  // The TLS context holds its own references to certificate and key, so the local authority may go
  // when the constructor ends.
  impl_->server = std::make_unique<httplib::SSLServer>(authority.leaf.get(), authority.server_key.get());
  if (!impl_->server->is_valid()) throw std::runtime_error("cannot start the TLS server");
  // Small answers go out at once, and idle kept-alive connections do not hold up stopping.
  impl_->server->set_tcp_nodelay(true);
  impl_->server->set_keep_alive_timeout(1);
  auto handler = [this](const httplib::Request& req, httplib::Response& res) { impl_->handle(req, res); };
  impl_->server->Get("/api/ai", handler);
  impl_->server->Post("/api/ai", handler);
  // Binding before the thread starts makes the port known to url() at once.
  impl_->port = impl_->server->bind_to_any_port("127.0.0.1");
  if (impl_->port <= 0) throw std::runtime_error("cannot bind the stand-in");
  impl_->thread = std::thread([this] { impl_->server->listen_after_bind(); });
  // Waits up to about five seconds for the listening loop, so that tests do not race its start.
  for (int i = 0; i < 5000 && !impl_->server->is_running(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

FakeAiService::~FakeAiService() {
  {
    std::lock_guard lock(impl_->mutex);
    // Set under the mutex so that a handler between checking its condition and going to sleep
    // cannot miss the wake-up.
    impl_->stopping = true;
  }
  // Waiting handlers must be released first, or the join below would wait for a hanging answer.
  impl_->released.notify_all();
  impl_->server->stop();
  impl_->thread.join();
}

std::string FakeAiService::url() const { return "https://127.0.0.1:" + std::to_string(impl_->port) + "/api/ai"; }

const std::string& FakeAiService::ca_pem() const { return impl_->ca_pem; }

void FakeAiService::script(ScriptedAnswer answer) {
  std::lock_guard lock(impl_->mutex);
  impl_->script.push_back(std::move(answer));
}

std::vector<RecordedRequest> FakeAiService::requests() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->requests;
}

int FakeAiService::max_in_flight() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->max_in_flight;
}

// in_flight is left alone: handlers still running will each subtract themselves when they leave.
void FakeAiService::reset() {
  std::lock_guard lock(impl_->mutex);
  impl_->script.clear();
  impl_->requests.clear();
  impl_->max_in_flight = 0;
}

struct RawRequestCapture::Impl {
  Authority authority;
  SSL_CTX* ctx = nullptr;
  int listener = -1;
  int port = 0;
  std::thread thread;
  std::mutex mutex;
  std::condition_variable done;
  bool finished = false;
  std::string head;

  void serve() {
    // Ten seconds, applied to the accept and to each read, so a client that stays away or falls
    // silent cannot block the thread for good.
    timeval wait{10, 0};
    setsockopt(listener, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
    const int fd = accept(listener, nullptr, nullptr);
    std::string text;
    if (fd >= 0) {
      setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
      SSL* ssl = SSL_new(ctx);
      SSL_set_fd(ssl, fd);
      if (SSL_accept(ssl) == 1) {
        char buffer[4096];
        // The head may arrive in several reads, so the search runs over the collected text. A
        // close, error or timeout ends the loop with what has come so far.
        while (text.find("\r\n\r\n") == std::string::npos) {
          const int n = SSL_read(ssl, buffer, sizeof buffer);
          if (n <= 0) break;
          text.append(buffer, static_cast<size_t>(n));
        }
        const std::string reply = "HTTP/1.1 204 No Content\r\nConnection: close\r\n\r\n";
        SSL_write(ssl, reply.data(), static_cast<int>(reply.size()));
        SSL_shutdown(ssl);
      }
      SSL_free(ssl);
      close(fd);
    }
    std::lock_guard lock(mutex);
    // Without a blank line find gives npos, and substr then keeps the whole partial text.
    head = text.substr(0, text.find("\r\n\r\n"));
    finished = true;
    done.notify_all();
  }
};

RawRequestCapture::RawRequestCapture() : impl_(std::make_unique<Impl>()) {
  impl_->ctx = SSL_CTX_new(TLS_server_method());
  if (!impl_->ctx || SSL_CTX_use_certificate(impl_->ctx, impl_->authority.leaf.get()) != 1 ||
      SSL_CTX_use_PrivateKey(impl_->ctx, impl_->authority.server_key.get()) != 1)
    throw std::runtime_error("cannot set up TLS");
  impl_->listener = socket(AF_INET, SOCK_STREAM, 0);
  // The port stays zero, so the system picks a free one, which getsockname reads back into addr.
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof addr;
  if (impl_->listener < 0 || bind(impl_->listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
      listen(impl_->listener, 1) != 0 || getsockname(impl_->listener, reinterpret_cast<sockaddr*>(&addr), &len) != 0)
    throw std::runtime_error("cannot listen");
  impl_->port = ntohs(addr.sin_port);
  impl_->thread = std::thread([this] { impl_->serve(); });
}

RawRequestCapture::~RawRequestCapture() {
  shutdown(impl_->listener, SHUT_RDWR);  // ends a pending accept
  impl_->thread.join();
  // The listener and the context are released after the join because serve() uses both.
  close(impl_->listener);
  SSL_CTX_free(impl_->ctx);
}

std::string RawRequestCapture::url() const { return "https://127.0.0.1:" + std::to_string(impl_->port) + "/api/ai"; }

const std::string& RawRequestCapture::ca_pem() const { return impl_->authority.ca_pem; }

std::string RawRequestCapture::head() {
  std::unique_lock lock(impl_->mutex);
  // Longer than the ten-second accept wait, so when no client comes serve() can finish first and
  // leave the head empty.
  impl_->done.wait_for(lock, std::chrono::seconds(12), [this] { return impl_->finished; });
  return impl_->head;
}

}  // namespace mb::fakes
