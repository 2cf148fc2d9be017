#pragma once
// UTF-8 decoding for the generators that read the text sources.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

// The character starting at byte `pos`, advancing `pos` past it; nothing (and `pos`
// unchanged) for a malformed, overlong or surrogate sequence.
std::optional<char32_t> DecodeUtf8At(std::string_view bytes, size_t& pos);

// "U+00B5".
std::string CodePointName(char32_t code);
