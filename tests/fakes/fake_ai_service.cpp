#include "fake_ai_service.hpp"

#include <httplib.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509v3.h>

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
  X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, ctx, nid, value);
  if (!ext || !X509_add_ext(cert, ext, -1)) throw std::runtime_error("cannot add a certificate extension");
  X509_EXTENSION_free(ext);
}

Cert make_certificate(EVP_PKEY* key, const char* common_name, X509* issuer, EVP_PKEY* signer) {
  Cert cert(X509_new());
  X509* x = cert.get();
  X509_set_version(x, 2);
  std::uint32_t serial = 0;
  RAND_bytes(reinterpret_cast<unsigned char*>(&serial), sizeof serial);
  ASN1_INTEGER_set(X509_get_serialNumber(x), static_cast<long>(serial >> 1));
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
    add_extension(x, &ctx, NID_authority_key_identifier, "keyid:always");
    add_extension(x, &ctx, NID_subject_alt_name, "IP:127.0.0.1,DNS:localhost");
  }
  if (!X509_sign(x, signer, EVP_sha256())) throw std::runtime_error("cannot sign a certificate");
  return cert;
}

std::string to_pem(X509* cert) {
  BIO* bio = BIO_new(BIO_s_mem());
  PEM_write_bio_X509(bio, cert);
  char* data = nullptr;
  const long n = BIO_get_mem_data(bio, &data);
  std::string out(data, static_cast<size_t>(n));
  BIO_free(bio);
  return out;
}

std::string lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

}  // namespace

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

  mutable std::mutex mutex;
  std::condition_variable released;
  bool stopping = false;
  std::deque<ScriptedAnswer> script;
  std::vector<RecordedRequest> requests;
  int in_flight = 0;
  int max_in_flight = 0;

  void handle(const httplib::Request& req, httplib::Response& res) {
    RecordedRequest record{req.method, req.path, {}, req.body};
    for (const auto& [name, value] : req.headers)
      if (name != "REMOTE_ADDR" && name != "REMOTE_PORT" && name != "LOCAL_ADDR" && name != "LOCAL_PORT")
        record.headers.emplace_back(lower(name), value);

    std::unique_lock lock(mutex);
    requests.push_back(record);
    max_in_flight = std::max(max_in_flight, ++in_flight);
    struct Leave {
      Impl* self;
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
    ScriptedAnswer answer = std::move(script.front());
    script.pop_front();

    if (answer.delay.count() > 0) released.wait_for(lock, answer.delay, [this] { return stopping; });
    if (answer.mode == ScriptedAnswer::Mode::Hang) released.wait(lock, [this] { return stopping; });
    res.status = answer.status;
    if (!answer.location.empty()) res.set_header("Location", answer.location);
    if (answer.mode == ScriptedAnswer::Mode::Truncated) {
      // Announces the whole length, sends half of it and gives up: the connection closes.
      auto body = std::make_shared<std::string>(answer.body);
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
  Key ca_key(EVP_EC_gen("P-256"));
  Key server_key(EVP_EC_gen("P-256"));
  if (!ca_key || !server_key) throw std::runtime_error("cannot make keys");
  Cert ca = make_certificate(ca_key.get(), "MiraBou test authority", nullptr, ca_key.get());
  Cert leaf = make_certificate(server_key.get(), "127.0.0.1", ca.get(), ca_key.get());
  impl_->ca_pem = to_pem(ca.get());

  impl_->server = std::make_unique<httplib::SSLServer>(leaf.get(), server_key.get());
  if (!impl_->server->is_valid()) throw std::runtime_error("cannot start the TLS server");
  auto handler = [this](const httplib::Request& req, httplib::Response& res) { impl_->handle(req, res); };
  impl_->server->Get("/api/ai", handler);
  impl_->server->Post("/api/ai", handler);
  impl_->port = impl_->server->bind_to_any_port("127.0.0.1");
  if (impl_->port <= 0) throw std::runtime_error("cannot bind the stand-in");
  impl_->thread = std::thread([this] { impl_->server->listen_after_bind(); });
  for (int i = 0; i < 5000 && !impl_->server->is_running(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

FakeAiService::~FakeAiService() {
  {
    std::lock_guard lock(impl_->mutex);
    impl_->stopping = true;
  }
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

void FakeAiService::reset() {
  std::lock_guard lock(impl_->mutex);
  impl_->script.clear();
  impl_->requests.clear();
  impl_->max_in_flight = 0;
}

}  // namespace mb::fakes
