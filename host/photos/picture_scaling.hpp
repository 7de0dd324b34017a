#pragma once
// Turning a picture (JPEG or PNG bytes) into a smaller JPEG: the thumbnails of the lists and the
// photos a report embeds. Pictures come from the user's files and from other devices, so only
// the JPEG and PNG decoders are ever reached (chosen from the bytes, never from a name), and a
// picture whose pixels would not fit in a sane amount of memory is refused before it is decoded.
#include <stdexcept>
#include <string>
#include <string_view>

namespace mb::photos {

class PictureError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct Size {
  int width = 0;
  int height = 0;
  bool operator==(const Size&) const = default;
};

// The size a picture of `size` takes when fitted into `max_side` × `max_side`; never enlarged,
// never a side of 0. The same rounding as the interface's own fitting at import.
Size fit_within(Size size, int max_side);

struct Jpeg {
  std::string bytes;
  Size size;
};

// The picture fitted into `max_side` × `max_side`, upright (the camera's orientation tag applied),
// transparent parts on white, encoded as JPEG at `quality` (0–100). Throws PictureError when the
// bytes are not a JPEG or PNG picture that decodes, or when it is too large to decode.
Jpeg scale_to_jpeg(std::string_view picture, int max_side, int quality);

// The width and height a JPEG or PNG picture declares, read without decoding it.
Size picture_size(std::string_view picture);

}  // namespace mb::photos
