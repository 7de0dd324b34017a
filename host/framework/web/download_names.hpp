#pragma once
// Where a download from the page is saved: the downloads folder, under the name the page
// suggested, never over an existing file ("name (1).pdf", "name (2).pdf"…).
#include <filesystem>
#include <string_view>

namespace mb {

// The suggested name reduced to a plain file name: no folder part, no control characters, no
// leading dots; "download" when nothing is left.
std::string safe_download_name(std::string_view suggested);

// The first free path for `suggested` in `folder`.
std::filesystem::path unique_download_path(const std::filesystem::path& folder, std::string_view suggested);

// Writes `bytes` as a new file in `folder` (created if needed) under the first free name for
// `suggested`, readable by the user alone, and answers its path. A name taken meanwhile moves on
// to the next one; nothing is ever replaced. Throws std::runtime_error when it cannot be written
// (a partial file is removed).
std::filesystem::path save_download(const std::filesystem::path& folder, std::string_view suggested,
                                    std::string_view bytes);

}  // namespace mb
