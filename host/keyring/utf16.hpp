#pragma once
// The credential store keeps secrets as UTF-16 little-endian code units without a terminator.
// These conversions write straight into wiping buffers, sized once, so no partial copy of a
// secret is ever left behind by a reallocation.
#include <cstddef>
#include <optional>
#include <string_view>

#include "keyring/secret_buffer.hpp"

namespace mb {

// Number of UTF-16 code units of a UTF-8 text; nullopt when the text is not valid UTF-8.
std::optional<std::size_t> utf16_length(std::string_view utf8);

// Encodes valid UTF-8 (check with utf16_length first) as UTF-16LE bytes.
SecretBytes encode_utf16le(std::string_view utf8);

// Decodes UTF-16LE bytes; nullopt for an odd byte count or an unpaired surrogate.
std::optional<SecretText> decode_utf16le(const SecretBytes& bytes);

}  // namespace mb
