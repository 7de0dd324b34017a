// Writes photo-like JPEG files for the benchmarks: soft gradients and shapes with grain, so they
// weigh what a camera's pictures weigh at the same size and quality (an 800 × 600 picture at
// quality 85 is about 195 KB; a 3000 × 4000 phone photo at 92, about 4 MB).
//   bench_photo_fixture <width> <height> <quality> <seed> <file>...
#include <gdk-pixbuf/gdk-pixbuf.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

bool write_photo(const char* path, int width, int height, const std::string& quality, unsigned seed) {
  GdkPixbuf* p = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, width, height);
  if (!p) return false;
  const int stride = gdk_pixbuf_get_rowstride(p);
  guchar* px = gdk_pixbuf_get_pixels(p);
  unsigned x = seed * 2654435761u + 1;
  const double cx = width * (0.3 + (seed % 5) * 0.1), cy = height * (0.4 + (seed % 3) * 0.1);
  const double r = std::min(width, height) * 0.3;
  for (int row = 0; row < height; ++row)
    for (int col = 0; col < width; ++col) {
      const double d = std::hypot(col - cx, row - cy) / r;
      const double disc = d < 1 ? 1 - d * d : 0;
      const double wave = std::sin(col * 0.02 + seed) * std::cos(row * 0.015) * 40;
      guchar* out = px + row * stride + col * 3;
      for (int c = 0; c < 3; ++c) {
        x = x * 1103515245u + 12345u;
        const double grain = static_cast<double>((x >> 16) & 0xff) / 255.0 * 70 - 35;
        const double base = 60 + 120.0 * col / width * (c == 0) + 110.0 * row / height * (c == 1) + 90 * (c == 2);
        out[c] = static_cast<guchar>(std::clamp(base + disc * 90 * (c + 1) / 3 + wave + grain, 0.0, 255.0));
      }
    }
  GError* error = nullptr;
  const bool ok = gdk_pixbuf_save(p, path, "jpeg", &error, "quality", quality.c_str(), nullptr);
  if (error) {
    std::fprintf(stderr, "%s: %s\n", path, error->message);
    g_error_free(error);
  }
  g_object_unref(p);
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 6) {
    std::fprintf(stderr, "usage: %s <width> <height> <quality> <seed> <file>...\n", argv[0]);
    return 2;
  }
  const int width = std::atoi(argv[1]), height = std::atoi(argv[2]);
  const unsigned seed = static_cast<unsigned>(std::atoi(argv[4]));
  for (int i = 5; i < argc; ++i)
    if (!write_photo(argv[i], width, height, argv[3], seed + i)) return 1;
  return 0;
}
