#pragma once
// UTF-8, read and written one code point at a time, for the rules that look
// at text from outside character by character.
#include <optional>
#include <string>
#include <string_view>

namespace brek {

// Decodes one UTF-8 sequence at text[i] and moves i past it; nothing for an
// invalid one (overlong, a surrogate, beyond U+10FFFF or cut short), with i
// unchanged.
std::optional<char32_t> DecodeUtf8(std::string_view text, std::size_t& i);

// Appends the UTF-8 form of a code point up to U+10FFFF.
void AppendUtf8(std::string& out, char32_t cp);

}  // namespace brek
