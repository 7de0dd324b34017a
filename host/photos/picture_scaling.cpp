#include "photos/picture_scaling.hpp"

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "framework/platform/gref.hpp"

namespace mb::photos {

namespace {

// Far above any phone or camera picture (100 million pixels, 400 MB once decoded): past it a
// small file is a decompression bomb, not a photo.
constexpr long long kMaxPixels = 100'000'000;

using LoaderPtr = GRef<GdkPixbufLoader>;
using PixbufPtr = GRef<GdkPixbuf>;

// The decoder of the picture's kind, from its first bytes; nothing for anything else.
const char* decoder_of(std::string_view bytes) {
  if (bytes.starts_with("\xFF\xD8\xFF")) return "jpeg";
  if (bytes.starts_with("\x89PNG\r\n\x1A\n")) return "png";
  return nullptr;
}

struct Sizing {
  int max_side = 0;  // 0: read the size only, decode nothing
  Size declared;
  bool refused = false;
};

// Called once the picture's header is read, before any pixel is decoded: the decoder then works
// at the fitted size (a JPEG decodes at a fraction of its resolution), or stops at a size of 0.
void on_size_prepared(GdkPixbufLoader* loader, int width, int height, gpointer data) {
  auto* sizing = static_cast<Sizing*>(data);
  sizing->declared = {width, height};
  const bool too_large = width <= 0 || height <= 0 || static_cast<long long>(width) * height > kMaxPixels;
  if (too_large || sizing->max_side == 0) {
    sizing->refused = too_large;
    gdk_pixbuf_loader_set_size(loader, 0, 0);
    return;
  }
  const Size fitted = fit_within(sizing->declared, sizing->max_side);
  gdk_pixbuf_loader_set_size(loader, fitted.width, fitted.height);
}

// Feeds the bytes to the decoder of their kind; the loader holds the result (or none).
LoaderPtr run_decoder(std::string_view bytes, Sizing& sizing) {
  const char* type = decoder_of(bytes);
  if (!type) throw PictureError("not a JPEG or PNG picture");
  GOwned<GError> error;
  LoaderPtr loader(gdk_pixbuf_loader_new_with_type(type, out_arg(error)));
  if (!loader) throw PictureError(std::string("no decoder: ") + (error ? error->message : type));
  g_signal_connect(loader.get(), "size-prepared", G_CALLBACK(on_size_prepared), &sizing);
  // A stopped or broken picture makes these fail; what was decoded, if anything, is checked below.
  GOwned<GError> write_error, close_error;
  gdk_pixbuf_loader_write(loader.get(), reinterpret_cast<const guchar*>(bytes.data()), bytes.size(), out_arg(write_error));
  gdk_pixbuf_loader_close(loader.get(), out_arg(close_error));
  return loader;
}

// JPEG has no transparency: transparent pixels would turn black, so they are laid on white.
PixbufPtr on_white(GdkPixbuf* picture) {
  const int w = gdk_pixbuf_get_width(picture);
  const int h = gdk_pixbuf_get_height(picture);
  PixbufPtr flat(gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, w, h));
  if (!flat) throw PictureError("out of memory");
  gdk_pixbuf_fill(flat.get(), 0xffffffff);
  gdk_pixbuf_composite(picture, flat.get(), 0, 0, w, h, 0, 0, 1, 1, GDK_INTERP_NEAREST, 255);
  return flat;
}

}  // namespace

Size fit_within(Size size, int max_side) {
  if (size.width <= max_side && size.height <= max_side) return size;
  // max × side / longer side, halves rounded up, as the interface rounds at import.
  const auto scaled = [max_side](int side, int longer) {
    return std::max(1, static_cast<int>(std::floor(static_cast<double>(side) * max_side / longer + 0.5)));
  };
  return size.width >= size.height ? Size{max_side, scaled(size.height, size.width)}
                                   : Size{scaled(size.width, size.height), max_side};
}

Size picture_size(std::string_view picture) {
  Sizing sizing;
  run_decoder(picture, sizing);
  if (sizing.declared.width <= 0 || sizing.declared.height <= 0) throw PictureError("unreadable picture");
  return sizing.declared;
}

Jpeg scale_to_jpeg(std::string_view picture, int max_side, int quality) {
  if (max_side <= 0) throw PictureError("no size to fit into");
  Sizing sizing;
  sizing.max_side = max_side;
  LoaderPtr loader = run_decoder(picture, sizing);
  if (sizing.refused) throw PictureError("picture too large");
  GdkPixbuf* decoded = gdk_pixbuf_loader_get_pixbuf(loader.get());  // owned by the loader
  if (!decoded) throw PictureError("unreadable picture");

  PixbufPtr upright(gdk_pixbuf_apply_embedded_orientation(decoded));
  if (!upright) throw PictureError("out of memory");
  if (gdk_pixbuf_get_has_alpha(upright.get())) upright = on_white(upright.get());

  GOwned<char> buffer;
  gsize length = 0;
  GOwned<GError> error;
  const std::string q = std::to_string(std::clamp(quality, 1, 100));
  if (!gdk_pixbuf_save_to_buffer(upright.get(), out_arg(buffer), &length, "jpeg", out_arg(error), "quality", q.c_str(), nullptr))
    throw PictureError(std::string("JPEG encoding failed: ") + (error ? error->message : ""));
  return Jpeg{std::string(buffer.get(), length), {gdk_pixbuf_get_width(upright.get()), gdk_pixbuf_get_height(upright.get())}};
}

}  // namespace mb::photos
