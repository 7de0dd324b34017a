/*
 * Draws 24 bytes from OpenSSL and writes each as two lowercase hexadecimal digits.
 */
#include "framework/platform/random_token.hpp"

#include <openssl/rand.h>

#include <stdexcept>

namespace mb {

std::string random_token() {
  unsigned char bytes[24];
  if (RAND_bytes(bytes, sizeof bytes) != 1) throw std::runtime_error("no random source");
  static const char* hex = "0123456789abcdef";
  std::string out;
  for (unsigned char b : bytes) {
    // High four bits first: 0x3f becomes "3f".
    out += hex[b >> 4];
    out += hex[b & 15];
  }
  return out;
}

}  // namespace mb
