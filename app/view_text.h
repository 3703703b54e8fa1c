#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "table/table_encoding.h"

namespace h4 {

// The text view holds bytes. These two turn a script's bytes into the text
// the view shows and back, in the view's encoding, as UTF-16 (the text of Qt
// and of a web page alike).
//
// One byte per character: byte b shows as the character with code b, so
// every byte string round-trips.
// UTF-8: each valid sequence shows as its character. A byte that begins no
// valid sequence shows as the lone surrogate U+DC00 + b (U+DC80 to U+DCFF,
// which no valid text holds), and is written back as that byte, so a file
// that is not all UTF-8 still saves exactly as it was loaded.
//
// CR and LF stay in the result as they are; the view splits lines at them.
std::u16string ViewTextOfBytes(std::string_view bytes, TextEncoding encoding);

// The bytes Save TEXT DATA to a file writes for the view's text `text`.
// Every line break (LF, U+2028 or U+2029, the paragraph separator that Qt's
// documents hold between lines) becomes CR LF. Every other character becomes
// its byte (one byte per character) or its UTF-8 sequence. nullopt when a
// character cannot be written: above 0xFF in one byte per character, or a
// lone surrogate other than U+DC80 to U+DCFF in UTF-8.
std::optional<std::string> BytesOfViewText(std::u16string_view text, TextEncoding encoding);

}  // namespace h4
