/*
 * Both functions first turn their UTF-8 path into a native one. The write then goes through a
 * fixed sibling name and a rename, and filesystem failures come back as results, not exceptions.
 */
#include "platform/files.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <system_error>

namespace brek::plat {
namespace {

std::filesystem::path ToPath(const std::string& utf8) {
  // A char8_t string is read as UTF-8; plain char would be taken in the native narrow encoding.
  return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

}  // namespace

bool WriteFileReplacing(const std::string& path, std::span<const std::byte> bytes,
                        std::string& error) {
  const std::filesystem::path target = ToPath(path);
  std::filesystem::path temp = target;
  temp += ".part";
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    if (!out) {
      error = "cannot create " + path + ".part";
      return false;
    }
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // Closing flushes what is still buffered, so the check below also catches a late write
    // failure, such as a full disk.
    out.close();
    if (!out) {
      std::error_code ignored;
      std::filesystem::remove(temp, ignored);
      error = "cannot write " + path + ".part";
      return false;
    }
  }
  std::error_code ec;
  std::filesystem::rename(temp, target, ec);
  if (ec) {
    std::error_code ignored;
    std::filesystem::remove(temp, ignored);
    error = "cannot replace " + path + ": " + ec.message();
    return false;
  }
  return true;
}

bool FileExists(const std::string& path) {
  std::error_code ec;
  return std::filesystem::is_regular_file(ToPath(path), ec);
}

}  // namespace brek::plat
