#pragma once
// The interface's files, compressed into the program at build time.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace mb {

struct AssetEntry {
  const char* path;  // begins with "/"
  std::size_t offset;
  std::size_t size;  // compressed size
};

struct Asset {
  std::string path;  // the table path that answered
  std::string mime;
  std::string body;  // decompressed bytes
};

// Looks a request path up with the fallbacks of the client-side router: the path, path + ".html",
// path + "/index.html", then the entry page. Nothing found gives no value ("asset not found").
std::optional<Asset> find_asset(std::string_view request_path);

// Exact lookup of one table path, without fallbacks.
std::optional<Asset> asset_at(std::string_view path);

std::string mime_for_path(std::string_view path);

// Decodes %XX sequences; an invalid sequence is kept as it stands.
std::string percent_decode(std::string_view text);

}  // namespace mb
