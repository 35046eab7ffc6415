#pragma once
// File helpers the portable code shares. Paths are UTF-8.
#include <cstddef>
#include <span>
#include <string>

namespace brek::plat {

// Replaces (or creates) the file at path with exactly these bytes. The bytes
// go to a temporary file beside the target first, which then takes the
// target's place, so the target is never left half-written: on failure it
// is as it was and error says why.
bool WriteFileReplacing(const std::string& path, std::span<const std::byte> bytes,
                        std::string& error);

bool FileExists(const std::string& path);

}  // namespace brek::plat
