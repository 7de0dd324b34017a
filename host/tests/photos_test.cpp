#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include "framework/commands/call.hpp"
#include "photos/photo_commands.hpp"
#include "photos/picture_scaling.hpp"

namespace mb::photos {
namespace {

namespace fs = std::filesystem;

constexpr const char* kUuid = "3f2a1c4e-9b7d-4e21-8a6f-0c5d2b1e7a90";

// A picture with detail enough to compress like a photo; `alpha` leaves its left half transparent.
std::string picture(int width, int height, const char* type = "jpeg", bool alpha = false) {
  GdkPixbuf* p = gdk_pixbuf_new(GDK_COLORSPACE_RGB, alpha, 8, width, height);
  const int channels = gdk_pixbuf_get_n_channels(p), stride = gdk_pixbuf_get_rowstride(p);
  guchar* px = gdk_pixbuf_get_pixels(p);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      guchar* d = px + y * stride + x * channels;
      d[0] = static_cast<guchar>(x * 7 + y);
      d[1] = static_cast<guchar>(y * 3);
      d[2] = static_cast<guchar>((x ^ y) & 0xff);
      if (alpha) d[3] = x < width / 2 ? 0 : 255;
    }
  gchar* buffer = nullptr;
  gsize length = 0;
  gdk_pixbuf_save_to_buffer(p, &buffer, &length, type, nullptr, nullptr);
  std::string out(buffer, length);
  g_free(buffer);
  g_object_unref(p);
  return out;
}

std::string data_url(const std::string& mime, const std::string& bytes) {
  gchar* text = g_base64_encode(reinterpret_cast<const guchar*>(bytes.data()), bytes.size());
  std::string out = "data:" + mime + ";base64," + text;
  g_free(text);
  return out;
}

std::string read_bytes(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

std::string decode_data_url(const std::string& url) {
  gsize length = 0;
  guchar* bytes = g_base64_decode(url.substr(url.find(',') + 1).c_str(), &length);
  std::string out(reinterpret_cast<char*>(bytes), length);
  g_free(bytes);
  return out;
}

class Photos : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/mb-photos-XXXXXX";
    local = mkdtemp(tmpl);
    fs::create_directories(local / "photos");
  }
  void TearDown() override { fs::remove_all(local); }

  void put(const std::string& stored, const std::string& bytes) { std::ofstream(local / stored, std::ios::binary) << bytes; }

  fs::path local;
};

TEST(PictureScaling, FitsIntoTheLongSideWithoutEnlarging) {
  struct Case {
    Size in;
    int max;
    Size out;
  };
  for (const auto& c : std::vector<Case>{{{800, 600}, 240, {240, 180}},
                                         {{600, 800}, 240, {180, 240}},
                                         {{3000, 4000}, 1000, {750, 1000}},
                                         {{1600, 1201}, 800, {800, 601}},  // 600.5 rounds up
                                         {{200, 100}, 240, {200, 100}},
                                         {{20000, 10}, 240, {240, 1}}})
    EXPECT_EQ(fit_within(c.in, c.max), c.out) << c.in.width << "×" << c.in.height;
}

// An imported photo: its thumbnail is a small JPEG under photos/thumbs, named after the photo.
TEST_F(Photos, MakesTheThumbnailOfAStoredPhotoOnce) {
  const std::string stored = std::string("photos/") + kUuid + ".jpg";
  put(stored, picture(800, 600));
  EXPECT_EQ(make_thumbnail(local, stored), std::string("photos/thumbs/") + kUuid + ".jpg");
  const std::string thumb = read_bytes(local / "photos/thumbs" / (std::string(kUuid) + ".jpg"));
  EXPECT_EQ(picture_size(thumb), (Size{240, 180}));
  EXPECT_LT(thumb.size(), 30'000u);

  // Made once: a second call answers the same file without reading the photo again.
  fs::remove(local / stored);
  EXPECT_EQ(make_thumbnail(local, stored), std::string("photos/thumbs/") + kUuid + ".jpg");
}

// A picture that came from another device as a data URL: its thumbnail is named by the digest of
// its text, so the same picture gives the same file and another picture another one.
TEST_F(Photos, MakesTheThumbnailOfAPictureDataUrlByItsDigest) {
  const std::string a = data_url("image/png", picture(500, 500, "png"));
  const std::string b = data_url("image/jpeg", picture(300, 600));
  const std::string path_a = make_thumbnail(local, a);
  EXPECT_EQ(path_a, thumbnail_path(*thumbnail_key(a)));
  EXPECT_EQ(path_a.size(), std::string("photos/thumbs/").size() + 64 + 4);
  EXPECT_EQ(picture_size(read_bytes(local / path_a)), (Size{240, 240}));
  EXPECT_EQ(picture_size(read_bytes(local / make_thumbnail(local, b))), (Size{120, 240}));
  EXPECT_NE(path_a, make_thumbnail(local, b));
}

// No path from a record or a peer is opened as it stands, and what does not decode makes no file.
TEST_F(Photos, RefusesWhatIsNotAPictureOfThisProgram) {
  put("secret.jpg", picture(100, 100));
  put(std::string("photos/") + kUuid + ".jpg", "<html>not a picture</html>");
  for (const std::string& bad : {std::string("photos/../secret.jpg"), std::string("/etc/passwd"),
                                 std::string("photos/") + "3F2A1C4E-9B7D-4E21-8A6F-0C5D2B1E7A90.jpg",
                                 std::string("photos/thumbs/") + kUuid + ".jpg", std::string("photos/") + kUuid + ".jpg",
                                 std::string("data:image/svg+xml;base64,PHN2Zz4="), data_url("image/png", "garbage")}) {
    EXPECT_THROW(make_thumbnail(local, bad), CommandError) << bad;
  }
  EXPECT_FALSE(fs::exists(local / "photos/thumbs") && !fs::is_empty(local / "photos/thumbs"));
}

// The pass after an upgrade or a restore: every stored photo without a thumbnail gets one; a
// broken file is counted, and a link is never followed out of the folder.
TEST_F(Photos, MakesTheMissingThumbnailsOfTheFolder) {
  const std::string a = "11111111-1111-4111-8111-111111111111", b = "22222222-2222-4222-8222-222222222222",
                    broken = "33333333-3333-4333-8333-333333333333", link = "44444444-4444-4444-8444-444444444444";
  put("photos/" + a + ".jpg", picture(640, 480));
  put("photos/" + b + ".jpg", picture(640, 480));
  put("photos/" + broken + ".jpg", "not a picture");
  put("photos/notes.txt", "x");
  put("outside.jpg", picture(640, 480));
  fs::create_symlink(local / "outside.jpg", local / "photos" / (link + ".jpg"));
  fs::create_directories(local / "photos/thumbs");
  put("photos/thumbs/" + b + ".jpg", "kept as it is");

  const PassResult result = make_missing_thumbnails(local);
  EXPECT_EQ(result.made, 1);
  EXPECT_EQ(result.failed, 1);
  EXPECT_EQ(picture_size(read_bytes(local / thumbnail_path(a))), (Size{240, 180}));
  EXPECT_EQ(read_bytes(local / thumbnail_path(b)), "kept as it is");
  EXPECT_FALSE(fs::exists(local / thumbnail_path(broken)));
  EXPECT_FALSE(fs::exists(local / thumbnail_path(link)));

  EXPECT_EQ(make_missing_thumbnails(local).made, 0);  // nothing left to do
}

TEST(ReportPicture, FitsPhonePhotosAndKeepsSmallOnes) {
  const std::string phone = data_url("image/jpeg", picture(3000, 4000));
  const std::string scaled = report_picture(phone);
  ASSERT_TRUE(scaled.starts_with("data:image/jpeg;base64,"));
  EXPECT_EQ(picture_size(decode_data_url(scaled)), (Size{750, 1000}));
  EXPECT_LT(decode_data_url(scaled).size(), 500'000u);

  const std::string small = data_url("image/jpeg", picture(640, 480));
  EXPECT_EQ(report_picture(small), small);

  // A transparent PNG becomes a JPEG whose transparent half is white, not black.
  const std::string png = report_picture(data_url("image/png", picture(1200, 800, "png", true)));
  ASSERT_TRUE(png.starts_with("data:image/jpeg;base64,"));
  const std::string bytes = decode_data_url(png);
  GdkPixbufLoader* loader = gdk_pixbuf_loader_new();
  gdk_pixbuf_loader_write(loader, reinterpret_cast<const guchar*>(bytes.data()), bytes.size(), nullptr);
  gdk_pixbuf_loader_close(loader, nullptr);
  const GdkPixbuf* decoded = gdk_pixbuf_loader_get_pixbuf(loader);
  EXPECT_GT(gdk_pixbuf_read_pixels(decoded)[gdk_pixbuf_get_rowstride(decoded) * 400 + 3 * 100], 240);
  g_object_unref(loader);
}

// A phone photo of the moment gets its report copy once, named by the digest of its text; a small
// JPEG is copied as it came; what is no picture makes no file.
TEST_F(Photos, MakesTheReportCopyOfAPhotoOfTheMomentOnce) {
  const std::string phone = data_url("image/jpeg", picture(3000, 4000));
  const std::string path = make_report_copy(local, phone);
  EXPECT_EQ(path, report_copy_path(*thumbnail_key(phone)));
  EXPECT_EQ(path.size(), std::string("photos/report/").size() + 64 + 4);
  const std::string copy = read_bytes(local / path);
  EXPECT_EQ(picture_size(copy), (Size{750, 1000}));
  EXPECT_EQ(data_url("image/jpeg", copy), report_picture(phone));

  // Made once: an existing copy is answered as it is.
  std::ofstream(local / path, std::ios::binary) << "kept as it is";
  EXPECT_EQ(make_report_copy(local, phone), path);
  EXPECT_EQ(read_bytes(local / path), "kept as it is");

  const std::string small_bytes = picture(640, 480);
  EXPECT_EQ(read_bytes(local / make_report_copy(local, data_url("image/jpeg", small_bytes))), small_bytes);

  for (const std::string& bad : {std::string("data:image/svg+xml;base64,PHN2Zz4="), data_url("image/png", "garbage"),
                                 std::string("photos/") + kUuid + ".jpg"})
    EXPECT_THROW(make_report_copy(local, bad), CommandError) << bad;
  EXPECT_EQ(std::distance(fs::directory_iterator(local / "photos/report"), fs::directory_iterator()), 2);
}

// A start asks which copies are missing by key alone; a link or a folder in a copy's place is no
// copy, and a text that is no key is refused before any file is looked at.
TEST_F(Photos, AnswersWhichReportCopiesAreMissing) {
  const std::string made = *thumbnail_key(data_url("image/jpeg", picture(64, 48)));
  const std::string absent(64, 'd'), linked(64, 'e'), folder(64, 'f');
  fs::create_directories(local / "photos/report" / (folder + ".jpg"));
  put(report_copy_path(made), "copy");
  put("outside.jpg", "x");
  fs::create_symlink(local / "outside.jpg", local / report_copy_path(linked));
  EXPECT_EQ(missing_report_copies(local, {made, absent, linked, folder}), (std::vector<std::string>{absent, linked, folder}));
  EXPECT_EQ(missing_report_copies(local, {}), std::vector<std::string>{});
  for (const std::string& bad : {std::string("../../outside"), std::string(64, 'A'), std::string(63, 'a'), std::string(64, 'a') + "/x"})
    EXPECT_THROW(missing_report_copies(local, {made, bad}), CommandError) << bad;
}

// Copies past the age are removed; a recent copy and anything the program did not name stay.
TEST_F(Photos, RemovesOnlyTheOldReportCopies) {
  fs::create_directories(local / "photos/report");
  const std::string old_copy = report_copy_path(std::string(64, 'a')), recent = report_copy_path(std::string(64, 'b'));
  for (const std::string& stored : {old_copy, recent, std::string("photos/report/notes.jpg")}) put(stored, "x");
  put("outside.jpg", "x");
  fs::create_symlink(local / "outside.jpg", local / report_copy_path(std::string(64, 'c')));
  const auto long_ago = fs::file_time_type::clock::now() - std::chrono::hours(24 * 40);
  for (const std::string& stored : {old_copy, std::string("photos/report/notes.jpg"), std::string("outside.jpg")})
    fs::last_write_time(local / stored, long_ago);

  EXPECT_EQ(remove_old_report_copies(local, std::chrono::hours(24 * 31)), 1);
  EXPECT_FALSE(fs::exists(local / old_copy));
  EXPECT_TRUE(fs::exists(local / recent));
  EXPECT_TRUE(fs::exists(local / "photos/report/notes.jpg"));
  EXPECT_TRUE(fs::exists(local / "outside.jpg"));
  EXPECT_EQ(remove_old_report_copies(fs::path(local / "nowhere"), std::chrono::hours(1)), 0);
}

uint32_t crc32(const std::string& bytes) {
  uint32_t c = ~0u;
  for (unsigned char b : bytes) {
    c ^= b;
    for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
  }
  return ~c;
}

std::string be32(uint32_t v) { return {char(v >> 24), char(v >> 16), char(v >> 8), char(v)}; }

// A few hundred bytes declaring 60,000 × 60,000 pixels: refused from its header, never decoded.
TEST(ReportPicture, RefusesAPictureTooLargeToDecode) {
  const std::string ihdr = "IHDR" + be32(60000) + be32(60000) + std::string("\x08\x02\0\0\0", 5);
  const std::string png = std::string("\x89PNG\r\n\x1A\n", 8) + be32(13) + ihdr + be32(crc32(ihdr)) + be32(0) + "IDAT" +
                          be32(crc32("IDAT")) + be32(0) + "IEND" + be32(crc32("IEND"));
  const auto start = std::chrono::steady_clock::now();
  EXPECT_THROW(report_picture(data_url("image/png", png)), CommandError);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
  EXPECT_THROW(report_picture("data:text/html;base64,PGI+"), CommandError);
}

}  // namespace
}  // namespace mb::photos
