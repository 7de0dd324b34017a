#pragma once
#include <string>
#include <vector>

namespace mb {

// The system's preferred languages as web language tags ("fr_FR.UTF-8" becomes "fr-FR"),
// most preferred first, without "C"/"POSIX" and duplicates.
std::vector<std::string> system_languages();

// Maps one locale name to a language tag; empty when it names no language.
std::string locale_to_tag(const std::string& locale);

}  // namespace mb
