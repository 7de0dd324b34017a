#include <gtest/gtest.h>

#include <fstream>

#include "framework/web/page_scripts.hpp"
#include "framework/web/photo_route.hpp"

namespace mb {
namespace {

class PhotoRoute : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/mb-photo-route-XXXXXX";
    root = *normalize_path(mkdtemp(tmpl));
    fs::create_directories(root / "photos");
    scopes.assets.allow({root / "photos", Reach::Below});
  }
  void TearDown() override { fs::remove_all(root); }

  std::string put(const std::string& name, const std::string& bytes) {
    const fs::path p = root / "photos" / name;
    std::ofstream(p, std::ios::binary) << bytes;
    return p.string();
  }

  fs::path root;
  FileScopes scopes;
};

// A hostile file dropped into the photos folder (or a picked folder) must never be served as a
// page or a drawing with scripts, whatever its name says; real pictures keep working, whatever
// their name says.
TEST_F(PhotoRoute, ServesOnlyPicturesByTheirFirstBytes) {
  const std::string png("\x89PNG\r\n\x1A\n\0\0\0\rIHDR", 16);
  const std::string jpeg("\xFF\xD8\xFF\xE0\0\x10JFIF", 10);
  const std::string webp("RIFF\x24\0\0\0WEBPVP8 ", 16);
  struct Case {
    std::string name, bytes;
    std::optional<std::string> mime;
  };
  for (const auto& c : std::vector<Case>{
           {"a.png", png, "image/png"},
           {"a.jpg", jpeg, "image/jpeg"},
           {"a.webp", webp, "image/webp"},
           {"IMG_01.JPG", jpeg, "image/jpeg"},
           {"named-like-a-page.html", png, "image/png"},  // the bytes decide, not the name
           {"evil.html", "<html><script>parent.x()</script></html>", std::nullopt},
           {"evil.svg", "<svg xmlns='http://www.w3.org/2000/svg'><script>1</script></svg>", std::nullopt},
           {"evil.jpg", "<html>pretending</html>", std::nullopt},
           {"sound.webp", std::string("RIFF\x24\0\0\0WAVEfmt ", 16), std::nullopt},
           {"short.jpg", "\xFF\xD8", std::nullopt},
           {"empty.png", "", std::nullopt},
       }) {
    const auto picture = photo_route_picture(put(c.name, c.bytes), scopes);
    ASSERT_EQ(picture.has_value(), c.mime.has_value()) << c.name;
    if (picture) {
      EXPECT_EQ(picture->mime, *c.mime) << c.name;
      EXPECT_EQ(picture->bytes, c.bytes) << c.name;
    }
  }
  // Outside the scope, even a real picture is refused; so is a folder.
  std::ofstream(root / "secret.png", std::ios::binary) << png;
  EXPECT_FALSE(photo_route_picture((root / "secret.png").string(), scopes));
  EXPECT_FALSE(photo_route_picture((root / "photos/../secret.png").string(), scopes));
  EXPECT_FALSE(photo_route_picture((root / "photos").string(), scopes));
}

TEST(PhotoRouteAddress, TellsPhotoRouteAddressesFromPages) {
  EXPECT_TRUE(is_photo_route("/asset/%2Fhome%2Fx.jpg"));
  EXPECT_FALSE(is_photo_route("/"));
  EXPECT_FALSE(is_photo_route("/assets/index-abc.js"));  // the bundle's own folder
  EXPECT_FALSE(is_photo_route("/reglages/asset/x"));
}

// The window's transport carries the key of the top frame; a message without it (from a frame that
// was never given the key) is not a call.
TEST(FrameKey, OnlyMessagesCarryingTheKeyAreCalls) {
  const std::string script = window_ipc_script("k3y");
  EXPECT_NE(script.find("'k3y'"), std::string::npos);
  EXPECT_EQ(script.find("__MB_FRAME_KEY__"), std::string::npos);
  EXPECT_EQ(message_for_key(R"(k3y{"cmd":"x"})", "k3y"), std::optional<std::string_view>(R"({"cmd":"x"})"));
  EXPECT_FALSE(message_for_key(R"({"cmd":"x"})", "k3y"));
  EXPECT_FALSE(message_for_key(R"(k3{"cmd":"x"})", "k3y"));
  EXPECT_FALSE(message_for_key(R"({"cmd":"x"})", ""));
}

}  // namespace
}  // namespace mb
