/*
 * Hashes the text with one OpenSSL call, then spells out the digest bytes in hexadecimal.
 */
#include "framework/platform/digest.hpp"

#include <openssl/evp.h>

#include <stdexcept>

namespace mb {

std::string sha256_hex(std::string_view text) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  if (EVP_Digest(text.data(), text.size(), digest, &length, EVP_sha256(), nullptr) != 1)
    throw std::runtime_error("SHA-256 unavailable");
  static constexpr char hex[] = "0123456789abcdef";
  std::string out;
  out.reserve(2 * length);
  for (unsigned i = 0; i < length; ++i) {
    // High half first, with zeros kept: byte 0x0a gives "0a", so 32 bytes always make 64 digits.
    out += hex[digest[i] >> 4];
    out += hex[digest[i] & 0xf];
  }
  return out;
}

}  // namespace mb
