/*
 * Overwrites a secret's memory through OpenSSL, skipping null or empty buffers.
 */
#include "secret_buffer.hpp"

#include <openssl/crypto.h>

namespace mb {

void wipe(void* data, std::size_t size) {
  if (data && size) OPENSSL_cleanse(data, size);
}

}  // namespace mb
