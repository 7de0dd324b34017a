/*
 * Sends HTTPS requests through libcurl, each on an easy handle borrowed from an idle pool, and
 * returns the status with the body. send() checks and builds the headers, borrows a handle, sets
 * its options afresh and runs the transfer while on_body collects the bytes; a scope guard gives
 * the handle back on return or throw. A failure before a status arrives throws NetworkError, a
 * later one is reported in body_error. The pool and the optional share handle live in Impl behind
 * mutexes, which is what lets several threads call one const client.
 */
#include "http_client.hpp"

#include <curl/curl.h>

#include <array>
#include <mutex>

namespace mb::ai {

namespace {

void global_init() {
  // Process-wide libcurl set-up, once; thread-safe since C++11 statics.
  static const bool done = [] {
    curl_global_init(CURL_GLOBAL_DEFAULT);
    return true;
  }();
  (void)done;
}

// A header line as libcurl wants it: "name;" is the only way to send a header with an empty
// value ("name:" would remove the header instead).
std::string header_line(const std::string& name, const std::string& value) {
  return value.empty() ? name + ";" : name + ": " + value;
}

// Control characters would end the header line early and smuggle in other headers.
bool header_safe(const std::string& text) {
  // Read as unsigned char, because with a signed char the bytes of UTF-8 text from 0x80 up would
  // be negative and fail the test below 0x20.
  for (unsigned char c : text)
    if ((c < 0x20 && c != '\t') || c == 0x7f) return false;
  return true;
}

// State of one transfer, kept on the stack of send(). too_large tells the size limit apart from
// other write errors, since libcurl returns the same code for both.
struct Sink {
  CURL* handle;
  bool skip_success_body;
  std::string body;
  bool too_large = false;
};

size_t on_body(char* data, size_t size, size_t count, void* user) {
  auto* sink = static_cast<Sink*>(user);
  const size_t n = size * count;
  // The status line comes before the body, so the status is known by now. Returning n claims the
  // bytes as taken and lets the transfer run to its end; bodies of other statuses are still kept
  // for the caller.
  if (sink->skip_success_body) {
    long status = 0;
    curl_easy_getinfo(sink->handle, CURLINFO_RESPONSE_CODE, &status);
    if (status >= 200 && status <= 299) return n;
  }
  // Tested before appending, so the kept body never passes 4,194,304 bytes: with 4,194,000 held, a
  // piece of 304 still fits and one of 305 stops the transfer.
  if (sink->body.size() + n > HttpClient::kMaxBody) {
    sink->too_large = true;
    return 0;  // any short count makes libcurl stop with a write error
  }
  sink->body.append(data, n);
  return n;
}

// Owns the header list until send() ends. libcurl keeps only the pointer it is given, so the list
// must outlive the transfer.
struct HeaderList {
  curl_slist* list = nullptr;
  ~HeaderList() { curl_slist_free_all(list); }
  void add(const std::string& line) {
    curl_slist* next = curl_slist_append(list, line.c_str());
    // A failed append leaves the old list intact. Since list is not overwritten, the destructor
    // can still free it.
    if (!next) throw NetworkError("out of memory building the request headers");
    list = next;
  }
};

}  // namespace

struct HttpClient::Impl {
  CURLSH* share = nullptr;
  // One mutex for each kind of shared data, indexed by the value libcurl passes to lock and
  // unlock.
  std::array<std::mutex, CURL_LOCK_DATA_LAST> locks;
  std::mutex pool_mutex;
  std::vector<CURL*> idle;  // handles with their live connections, waiting for the next request

  static void lock(CURL*, curl_lock_data data, curl_lock_access, void* user) {
    static_cast<Impl*>(user)->locks[data].lock();
  }
  static void unlock(CURL*, curl_lock_data data, void* user) { static_cast<Impl*>(user)->locks[data].unlock(); }

  CURL* borrow() {
    {
      std::lock_guard guard(pool_mutex);
      if (!idle.empty()) {
        CURL* h = idle.back();
        idle.pop_back();
        return h;
      }
    }
    // Created outside the lock, so other threads can use the pool meanwhile. The number of handles
    // in use at once has no limit here; only the idle ones are capped.
    CURL* h = curl_easy_init();
    if (!h) throw NetworkError("cannot create a transfer handle");
    return h;
  }

  void give_back(CURL* h) {
    constexpr size_t kMaxIdle = 8;
    std::lock_guard guard(pool_mutex);
    if (idle.size() < kMaxIdle) {
      idle.push_back(h);
    } else {
      curl_easy_cleanup(h);
    }
  }

  ~Impl() {
    // Easy handles go first, because libcurl refuses to free a share that a handle still uses. The
    // mutexes outlive this body, so the lock callbacks still work during it.
    for (CURL* h : idle) curl_easy_cleanup(h);
    if (share) curl_share_cleanup(share);
  }
};

HttpClient::HttpClient(Settings settings) : settings_(settings), impl_(std::make_unique<Impl>()) {
  global_init();
  if (!settings_.share_sessions) return;
  CURLSH* share = curl_share_init();
  if (!share) throw std::runtime_error("cannot create the share handle");
  // Stored before the options are set: if one of them fails and the constructor throws, impl_ is
  // destroyed and frees the share.
  impl_->share = share;
  if (curl_share_setopt(share, CURLSHOPT_USERDATA, impl_.get()) != CURLSHE_OK ||
      curl_share_setopt(share, CURLSHOPT_LOCKFUNC, &Impl::lock) != CURLSHE_OK ||
      curl_share_setopt(share, CURLSHOPT_UNLOCKFUNC, &Impl::unlock) != CURLSHE_OK ||
      curl_share_setopt(share, CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS) != CURLSHE_OK ||
      curl_share_setopt(share, CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION) != CURLSHE_OK)
    throw std::runtime_error("cannot set up the share handle");
}

HttpClient::~HttpClient() = default;

HttpAnswer HttpClient::send(const HttpRequest& request) const {
  HeaderList headers;
  for (const auto& [name, value] : request.headers) {
    if (!header_safe(name) || !header_safe(value)) throw NetworkError("invalid header value");
    headers.add(header_line(name, value));
  }
  // No "100-continue" round trip before large bodies such as photos.
  if (request.body) headers.add("Expect:");

  CURL* h = impl_->borrow();
  struct Return {
    Impl* impl;
    CURL* h;
    ~Return() { impl->give_back(h); }
  } give_back{impl_.get(), h};
  // A pooled handle still points at locals of an earlier send(), such as its error buffer and
  // sink, so the reset must come before the handle is used for anything else.
  curl_easy_reset(h);  // keeps the live connections, drops the previous request's options

  Sink sink{h, request.skip_success_body, {}};
  char error[CURL_ERROR_SIZE] = "";
  curl_easy_setopt(h, CURLOPT_ERRORBUFFER, error);
  curl_easy_setopt(h, CURLOPT_URL, request.url.c_str());
  curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "https");
  curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 0L);  // the token header must not travel elsewhere
  curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
  if (impl_->share) curl_easy_setopt(h, CURLOPT_SHARE, impl_->share);
  if (settings_.total_timeout)
    curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, static_cast<long>(settings_.total_timeout->count()));
  curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers.list);
  if (request.method == "POST") {
    static const std::string no_body;
    const std::string& body = request.body ? *request.body : no_body;  // outlives the transfer
    curl_easy_setopt(h, CURLOPT_POST, 1L);
    // The explicit size lets a body with zero bytes go out whole. libcurl does not copy the data,
    // hence the reference to the request's own string.
    curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
    curl_easy_setopt(h, CURLOPT_POSTFIELDS, body.data());
  } else {
    curl_easy_setopt(h, CURLOPT_HTTPGET, 1L);
  }
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &on_body);
  curl_easy_setopt(h, CURLOPT_WRITEDATA, &sink);
  if (!request.trusted_ca_pem.empty()) {
    curl_blob authorities{const_cast<char*>(request.trusted_ca_pem.data()), request.trusted_ca_pem.size(),
                          CURL_BLOB_COPY};
    curl_easy_setopt(h, CURLOPT_CAINFO_BLOB, &authorities);
  }

  const CURLcode rc = curl_easy_perform(h);
  HttpAnswer answer;
  // Read after a failure too, because a status still at 0 means no answer came. An oversized 200
  // answer gives status 200, an empty body and body_error set.
  curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &answer.status);
  if (rc == CURLE_OK) {
    answer.body = std::move(sink.body);
    return answer;
  }
  std::string why = sink.too_large ? "answer body larger than 4 MiB" : error[0] ? error : curl_easy_strerror(rc);
  if (answer.status == 0) throw NetworkError(why);
  answer.body_error = std::move(why);
  return answer;
}

const HttpClient& http_client() {
  static std::once_flag once;
  static std::unique_ptr<HttpClient> client;
  // The fallback settings skip the share handle, so a failure to set that up does not repeat. If
  // the fallback throws as well, the flag stays unset and the next call tries again.
  std::call_once(once, [] {
    try {
      client = std::make_unique<HttpClient>(HttpClient::Settings{std::chrono::seconds(90), true});
    } catch (const std::exception&) {
      client = std::make_unique<HttpClient>(HttpClient::Settings{});
    }
  });
  return *client;
}

}  // namespace mb::ai
