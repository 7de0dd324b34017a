#pragma once
// The certification authorities the SMTP client trusts: the public roots built into the program
// (the system's own store is not consulted), plus, in test builds only, the tests' authority.
#include <openssl/x509.h>

namespace mb::email {

void load_trusted_roots(X509_STORE* store);

}  // namespace mb::email
