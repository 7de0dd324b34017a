/*
 * Checks how locale names turn into web language tags and how the environment variables become one
 * list of languages.
 */
#include <gtest/gtest.h>

#include "framework/platform/languages.hpp"

namespace mb {
namespace {

TEST(Languages, LocaleNamesBecomeWebTags) {
  // The encoding and the modifier are dropped and the underscore becomes a hyphen; C and POSIX
  // name no language and give an empty tag.
  const std::pair<const char*, const char*> cases[] = {
      {"fr_FR.UTF-8", "fr-FR"}, {"de_AT", "de-AT"}, {"en", "en"}, {"ca_ES@valencia", "ca-ES"},
      {"C", ""},                {"POSIX", ""},      {"C.UTF-8", ""},
  };
  for (const auto& [locale, tag] : cases) EXPECT_EQ(locale_to_tag(locale), tag) << locale;
}

TEST(Languages, SystemListFollowsTheEnvironmentWithoutDuplicates) {
  setenv("LANGUAGE", "es_ES:fr_FR", 1);
  setenv("LC_ALL", "", 1);
  // Names the same language as the head of LANGUAGE, which gives the list a repeat to drop.
  setenv("LANG", "es_ES.UTF-8", 1);
  auto langs = system_languages();
  ASSERT_FALSE(langs.empty());
  EXPECT_EQ(langs.front(), "es-ES");
  for (size_t i = 0; i < langs.size(); ++i)
    for (size_t j = i + 1; j < langs.size(); ++j) EXPECT_NE(langs[i], langs[j]);
}

}  // namespace
}  // namespace mb
