/*
 * Answers page requests from files held in the program as Brotli streams inside one blob. A
 * request path is percent-decoded, given a leading slash if it lacks one, and tried against a list
 * of candidates; each is looked up in a hash index, unpacked from its blob slice and given a type
 * by its extension. The index is built once, while bodies are unpacked again on each request.
 */
#include "framework/web/assets.hpp"

#include <brotli/decode.h>

#include <unordered_map>

// Provided by the generated asset table.
extern const mb::AssetEntry mb_asset_entries[];
extern const std::size_t mb_asset_count;
extern "C" const unsigned char mb_asset_blob[];

namespace mb {

namespace {
const std::unordered_map<std::string_view, const AssetEntry*>& index() {
  static const auto table = [] {
    std::unordered_map<std::string_view, const AssetEntry*> t;
    // The keys are views into the entries' own path strings, so the table must outlive the index.
    // For a duplicate path, emplace keeps the first entry.
    for (std::size_t i = 0; i < mb_asset_count; ++i) t.emplace(mb_asset_entries[i].path, &mb_asset_entries[i]);
    return t;
  }();
  return table;
}

std::optional<std::string> decompress(const AssetEntry& e) {
  BrotliDecoderState* s = BrotliDecoderCreateInstance(nullptr, nullptr, nullptr);
  std::string out;
  size_t avail_in = e.size;
  const uint8_t* next_in = mb_asset_blob + e.offset;
  BrotliDecoderResult r;
  do {
    uint8_t buf[65536];
    size_t avail_out = sizeof buf;
    uint8_t* next_out = buf;
    r = BrotliDecoderDecompressStream(s, &avail_in, &next_in, &avail_out, &next_out, nullptr);
    // Only the filled part of the buffer is appended: a 150000-byte file arrives as 65536, 65536
    // and 18928 bytes.
    out.append(reinterpret_cast<char*>(buf), sizeof buf - avail_out);
  } while (r == BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT);
  BrotliDecoderDestroyInstance(s);
  // A stream cut short ends the loop asking for more input, so it gives no value rather than a
  // partial body.
  if (r != BROTLI_DECODER_RESULT_SUCCESS) return std::nullopt;
  return out;
}
}  // namespace

std::string mime_for_path(std::string_view path) {
  static const std::pair<std::string_view, std::string_view> types[] = {
      {".html", "text/html"},        {".js", "text/javascript"},   {".mjs", "text/javascript"},
      {".css", "text/css"},          {".json", "application/json"}, {".svg", "image/svg+xml"},
      {".png", "image/png"},         {".jpg", "image/jpeg"},       {".jpeg", "image/jpeg"},
      {".webp", "image/webp"},       {".ico", "image/x-icon"},     {".woff2", "font/woff2"},
      {".woff", "font/woff"},        {".ttf", "font/ttf"},         {".txt", "text/plain"},
      {".md", "text/markdown"},      {".wasm", "application/wasm"}, {".webmanifest", "application/manifest+json"},
  };
  // The comparison is case-sensitive: "/a.PNG" falls through to the general binary type.
  for (const auto& [ext, type] : types)
    if (path.size() >= ext.size() && path.substr(path.size() - ext.size()) == ext) return std::string(type);
  return "application/octet-stream";
}

std::string percent_decode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  auto hex = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Both digits must lie inside the text, so a trailing "%4" is copied as it stands. "%2F" gives
    // 2 * 16 + 15 = 47, a slash. Output is not decoded again: "%2541" becomes "%41".
    if (text[i] == '%' && i + 2 < text.size() && hex(text[i + 1]) >= 0 && hex(text[i + 2]) >= 0) {
      out.push_back(static_cast<char>(hex(text[i + 1]) * 16 + hex(text[i + 2])));
      i += 2;
    } else {
      out.push_back(text[i]);
    }
  }
  return out;
}

std::optional<Asset> asset_at(std::string_view path) {
  auto it = index().find(path);
  if (it == index().end()) return std::nullopt;
  auto body = decompress(*it->second);
  if (!body) return std::nullopt;
  return Asset{std::string(path), mime_for_path(path), std::move(*body)};
}

std::optional<Asset> find_asset(std::string_view request_path) {
  std::string path = percent_decode(request_path);
  if (path.empty() || path[0] != '/') path.insert(path.begin(), '/');
  // "/" itself is answered by the last candidate. An entry that fails to unpack also moves on to
  // the next one.
  for (const std::string& candidate : {path, path + ".html", path + "/index.html", std::string("/index.html")})
    if (auto a = asset_at(candidate)) return a;
  return std::nullopt;
}

}  // namespace mb
