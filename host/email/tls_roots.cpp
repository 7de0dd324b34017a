/*
 * Fills the caller's OpenSSL certificate store from PEM texts in memory, the embedded roots first
 * and then the extra ones.
 */
#include "email/tls_roots.hpp"

#include <openssl/err.h>
#include <openssl/pem.h>

#include <memory>
#include <string>
#include <string_view>

#include "email/build_hooks.hpp"

namespace mb::embedded {
std::string_view root_certificates(std::string_view name);
}

namespace mb::email {

namespace {

void add_pem_certificates(X509_STORE* store, std::string_view pem) {
  // An absent text adds nothing.
  if (pem.empty()) return;
  std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())), BIO_free);
  while (X509* cert = PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr)) {
    X509_STORE_add_cert(store, cert);
    // The store holds its own reference, so the one from reading is released here.
    X509_free(cert);
  }
  ERR_clear_error();  // the end of the text reads as a failure
}

}  // namespace

void load_trusted_roots(X509_STORE* store) {
  add_pem_certificates(store, embedded::root_certificates("root_certificates.pem"));
  add_pem_certificates(store, extra_trusted_roots_pem());
}

}  // namespace mb::email
