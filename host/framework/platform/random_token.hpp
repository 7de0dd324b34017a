#pragma once
#include <string>

namespace mb {

// 48 hexadecimal digits from the system's secure random source; throws when it has none.
std::string random_token();

}  // namespace mb
