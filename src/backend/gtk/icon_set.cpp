#include "backend/gtk/icon_set.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>
#include <utility>

#include "backend/common/std_file_service.h"
#include "backend/gtk/gtk_app.h"
#include "backend/gtk/image_decode.h"

namespace brek::gtk {
namespace {

constexpr std::size_t kHeaderSize = 6;
// Far above the client's own icon file (a few hundred KiB at most).
constexpr std::uint64_t kIconFileLimit = 4 << 20;
constexpr std::size_t kEntrySize = 16;
constexpr unsigned char kPngSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

std::uint32_t Read16(const std::byte* p) {
  return std::to_integer<std::uint32_t>(p[0]) | (std::to_integer<std::uint32_t>(p[1]) << 8);
}
std::uint32_t Read32(const std::byte* p) {
  return Read16(p) | (Read16(p + 2) << 16);
}

struct Entry {
  int size;  // width in pixels (0 in the file means 256)
  std::uint32_t bits;
  std::span<const std::byte> data;
  const std::byte* dirEntry;
};

// A stored PNG decodes as it is; a bitmap image is given to the decoder as
// an icon file of its own holding that one image.
GObjectPtr<GdkPixbuf> DecodeEntry(const Entry& e) {
  if (e.data.size() >= sizeof kPngSignature &&
      std::memcmp(e.data.data(), kPngSignature, sizeof kPngSignature) == 0)
    return DecodePixbuf(e.data);
  std::vector<std::byte> one(kHeaderSize + kEntrySize + e.data.size());
  const unsigned char header[kHeaderSize] = {0, 0, 1, 0, 1, 0};
  std::memcpy(one.data(), header, kHeaderSize);
  std::memcpy(one.data() + kHeaderSize, e.dirEntry, 12);  // size, colours, planes, bits, length
  const std::uint32_t offset = kHeaderSize + kEntrySize;
  for (int i = 0; i < 4; ++i) one[kHeaderSize + 12 + i] = static_cast<std::byte>((offset >> (8 * i)) & 0xFF);
  std::memcpy(one.data() + offset, e.data.data(), e.data.size());
  return DecodePixbuf(one);
}

}  // namespace

std::vector<GObjectPtr<GdkPixbuf>> DecodeIconSet(std::span<const std::byte> ico) {
  std::vector<GObjectPtr<GdkPixbuf>> icons;
  if (ico.size() < kHeaderSize || Read16(ico.data()) != 0 || Read16(ico.data() + 2) != 1) return icons;
  const std::size_t count = Read16(ico.data() + 4);
  if (ico.size() < kHeaderSize + count * kEntrySize) return icons;
  std::map<int, Entry> best;  // by size: the deepest image
  for (std::size_t i = 0; i < count; ++i) {
    const std::byte* d = ico.data() + kHeaderSize + i * kEntrySize;
    const std::uint32_t length = Read32(d + 8);
    const std::uint32_t offset = Read32(d + 12);
    if (offset > ico.size() || length > ico.size() - offset || length == 0) continue;
    const int width = std::to_integer<int>(d[0]) == 0 ? 256 : std::to_integer<int>(d[0]);
    const Entry e{width, Read16(d + 6), ico.subspan(offset, length), d};
    auto [at, added] = best.emplace(width, e);
    if (!added && e.bits > at->second.bits) at->second = e;
  }
  for (const auto& [size, entry] : best) {
    if (auto pixbuf = DecodeEntry(entry)) icons.push_back(std::move(pixbuf));
  }
  return icons;
}

std::vector<GObjectPtr<GdkPixbuf>> LoadIconSetFile(const std::string& path) {
  // Through the file service: a folder, a FIFO or a link at the name is a
  // missing icon, never a wait.
  plat::StdFileService files;
  const auto bytes = files.ReadAll(path, kIconFileLimit);
  if (!bytes) return {};
  return DecodeIconSet(*bytes);
}

GList* IconList(const std::vector<GObjectPtr<GdkPixbuf>>& icons) {
  GList* list = nullptr;
  for (const auto& i : icons) list = g_list_append(list, i.Get());
  return list;
}

GList* LoadWindowIcons(const std::string& path, std::vector<GObjectPtr<GdkPixbuf>>& kept) {
  auto icons = LoadIconSetFile(path);
  if (icons.empty()) {
    TheApp().LogEvent("Form.SetIcon: " + path + ": not loaded");
    return nullptr;
  }
  kept = std::move(icons);
  return IconList(kept);
}

}  // namespace brek::gtk
