// Build tool: packs a folder into the program's asset table. Each file is compressed with
// Brotli into one blob (embedded with .incbin) and listed with its path, offset and size.
#include <brotli/encode.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

static std::string read_all(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

static std::string compress(const std::string& data) {
  size_t size = BrotliEncoderMaxCompressedSize(data.size());
  if (size == 0) size = data.size() + 1024;
  std::string out(size, '\0');
  if (!BrotliEncoderCompress(BROTLI_DEFAULT_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, data.size(),
                             reinterpret_cast<const uint8_t*>(data.data()), &size,
                             reinterpret_cast<uint8_t*>(out.data()))) {
    throw std::runtime_error("brotli compression failed");
  }
  out.resize(size);
  return out;
}

static std::string c_string(const std::string& s) {
  std::string out = "\"";
  for (char c : s) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

int main(int argc, char** argv) {
  if (argc != 5) {
    std::cerr << "usage: pack_assets <folder> <blob.bin> <index.cpp> <blob.S>\n";
    return 2;
  }
  const fs::path root = argv[1];
  std::vector<fs::path> files;
  if (fs::exists(root))
    for (const auto& e : fs::recursive_directory_iterator(root))
      if (e.is_regular_file()) files.push_back(e.path());
  std::sort(files.begin(), files.end());

  std::ofstream blob(argv[2], std::ios::binary);
  std::ostringstream idx;
  idx << "// Generated at build time; do not edit.\n#include \"framework/web/assets.hpp\"\n"
      << "extern const mb::AssetEntry mb_asset_entries[] = {\n";
  size_t offset = 0;
  for (const auto& f : files) {
    std::string packed = compress(read_all(f));
    std::string rel = "/" + fs::relative(f, root).generic_string();
    idx << "  {" << c_string(rel) << ", " << offset << "u, " << packed.size() << "u},\n";
    blob.write(packed.data(), static_cast<std::streamsize>(packed.size()));
    offset += packed.size();
  }
  if (files.empty()) idx << "  {\"\", 0u, 0u},\n";
  idx << "};\nextern const std::size_t mb_asset_count = " << files.size() << "u;\n";
  std::ofstream(argv[3]) << idx.str();
  std::ofstream(argv[4]) << "  .section .rodata\n  .global mb_asset_blob\n  .balign 16\nmb_asset_blob:\n  .incbin \""
                         << fs::absolute(argv[2]).string() << "\"\n  .byte 0\n  .section .note.GNU-stack,\"\",@progbits\n";
  std::cout << "packed " << files.size() << " assets, " << offset << " compressed bytes\n";
  return 0;
}
