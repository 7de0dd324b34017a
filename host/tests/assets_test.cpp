/*
 * Checks what the web page is given at start: its files, its content security policy and the
 * scripts that run before its own code. Paths go through the asset lookup, which serves a bundled
 * file as itself and answers the page's own routes with the entry page. The policy and the list of
 * origins it allows are compared as text, where order matters. No test needs a server or a running
 * page, as the functions are called directly and share no state between tests.
 */
#include <gtest/gtest.h>

#include "build_settings.hpp"
#include "framework/web/assets.hpp"
#include "framework/web/page_scripts.hpp"
#include "framework/web/security_policy.hpp"
#include "oauth/cloud_settings.hpp"

namespace mb {
namespace {

TEST(Assets, RouterAddressesFallBackToTheEntryPage) {
  auto entry = asset_at("/index.html");
  ASSERT_TRUE(entry);
  EXPECT_EQ(entry->mime, "text/html");
  EXPECT_NE(entry->body.find("<div id=\"root\"></div>"), std::string::npos);
  // Routes with and without a trailing slash, and one with an escape: %72 is the letter r, so the
  // last path is /reglages.
  for (const char* path : {"/", "/reglages/profil", "/enfants/12", "/index", "/aide/", "/%72eglages"}) {
    auto a = find_asset(path);
    ASSERT_TRUE(a) << path;
    EXPECT_EQ(a->path, "/index.html") << path;
  }
}

TEST(Assets, ExactPathsAndTypes) {
  auto entry = asset_at("/index.html");
  ASSERT_TRUE(entry);
  // The entry page names its bundle; that file is served as itself, decompressed.
  auto start = entry->body.find("/assets/");
  // Must stop here when nothing is found, because substr would throw on that position.
  ASSERT_NE(start, std::string::npos);
  // The path ends at the closing quote of the attribute. The first /assets/ path in the page has
  // to be the script, as the type is checked below.
  auto end = entry->body.find('"', start);
  std::string bundle = entry->body.substr(start, end - start);
  auto js = find_asset(bundle);
  ASSERT_TRUE(js);
  EXPECT_EQ(js->path, bundle);
  EXPECT_EQ(js->mime, "text/javascript");
  EXPECT_GT(js->body.size(), 1000u);
}

TEST(Assets, MimeTypesAndDecoding) {
  EXPECT_EQ(mime_for_path("/a/b.css"), "text/css");
  EXPECT_EQ(mime_for_path("/f.woff2"), "font/woff2");
  EXPECT_EQ(mime_for_path("/x.unknown"), "application/octet-stream");
  EXPECT_EQ(percent_decode("/a%20b%2Fc"), "/a b/c");
  // Escapes that are not two hexadecimal digits, or that are cut off by the end, stay as they were
  // written.
  EXPECT_EQ(percent_decode("/bad%zz%4"), "/bad%zz%4");
}

TEST(SecurityPolicy, DirectivesInOrder) {
  const std::string p = security_policy({"http://127.0.0.1:5555"});
  const char* order[] = {"default-src 'self'", "script-src 'self' 'wasm-unsafe-eval'",
                         "style-src 'self' 'unsafe-inline'", "img-src 'self' data: blob: https:",
                         "font-src 'self' data:", "connect-src 'self' ",
                         "object-src 'none'", "base-uri 'self'", "frame-ancestors 'none'", "form-action 'self'",
                         "worker-src 'self' blob:", "manifest-src 'self'"};
  size_t pos = 0;
  // Each search begins where the previous directive was found, so one that is present but too
  // early is reported as well.
  for (const char* d : order) {
    auto at = p.find(d, pos);
    ASSERT_NE(at, std::string::npos) << d << " missing or out of order in: " << p;
    pos = at;
  }
  // Cuts out the one directive, up to its semicolon, so that a host named elsewhere in the policy
  // does not count.
  const auto connect = p.substr(p.find("connect-src"), p.find(';', p.find("connect-src")) - p.find("connect-src"));
  EXPECT_NE(connect.find("https://api.open-meteo.com"), std::string::npos);
  EXPECT_NE(connect.find("http://127.0.0.1:5555"), std::string::npos);
  EXPECT_EQ(security_policy().find("127.0.0.1"), std::string::npos);
  // The cloud hosts the page fetches from are reachable; an origin given twice is listed once.
  for (const auto& origin : oauth::fetched_origins(oauth::default_cloud_settings()))
    EXPECT_NE(connect.find(" " + origin), std::string::npos) << origin;
  const std::string twice = security_policy({"https://api.open-meteo.com"});
  // The first and the last occurrence are at the same place only if there is just one.
  EXPECT_EQ(twice.find("https://api.open-meteo.com"), twice.rfind("https://api.open-meteo.com"));
}

TEST(SecurityPolicy, MakerSiteComesAfterTheAddressApiAndBeforeTheMakerApi) {
  const auto origins = build_connect_origins();
  // The indexes below count back from the end and would wrap around on a shorter list.
  ASSERT_GE(origins.size(), 3u);
  EXPECT_EQ(origins[origins.size() - 3], "https://api-adresse.data.gouv.fr");
  EXPECT_EQ(origins[origins.size() - 2], MB_MAKER_ORIGIN);
  EXPECT_EQ(origins.back().rfind("https://", 0), 0u);
  // rfind with position 0 finds the text at the start or not at all. The added slash makes the
  // host match in full and not as the beginning of a longer name.
  EXPECT_NE(std::string(MB_AI_SERVICE_URL).rfind(origins.back() + "/", 0), std::string::npos)
      << "the maker's API server is the AI service's origin";
}

TEST(PageScripts, MakerOriginIsAFrozenStringLiteralWhateverItHolds) {
  // Holds a quotation mark that would end the script's string early and let the rest run as code,
  // unless it is escaped.
  const std::string hostile = "https://x.test\"); alert(1); (\"";
  const std::string scripts = page_scripts("/*ipc*/", hostile);
  EXPECT_EQ(scripts.find(hostile), std::string::npos) << "the quote must be escaped";
  EXPECT_NE(scripts.find(R"(value: "https://x.test\"); alert(1); (\"", writable: false, configurable: false)"),
            std::string::npos)
      << scripts.substr(0, 200);
  // Fixed before the bridge's own script, so no page code runs earlier.
  EXPECT_LT(scripts.find("__MIRABOU_MAKER_ORIGIN__"), scripts.find("/*ipc*/"));
}

}  // namespace
}  // namespace mb
