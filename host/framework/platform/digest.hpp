#pragma once
// The SHA-256 of a text as 64 lower-case hexadecimal digits: the name of the files derived from a
// picture data URL (its thumbnail, its report copy), worked out by the host and by the database.
#include <string>
#include <string_view>

namespace mb {

std::string sha256_hex(std::string_view text);

}  // namespace mb
