/*
 * Converts a preview profile between its text of "key = value" lines and a PreviewProfile.
 * ReadPreviewProfile splits the text, cuts comments and hands each pair to Reader::Line, which
 * checks the value and stores it. Mistakes gather in the Reader instead of stopping the read, so
 * one pass can report several, and the profile is handed out only when there are none.
 * PreviewProfileText writes the same keys from a profile, so a new key needs a branch in Line and
 * a line there.
 */
#include "preview/preview_profile.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdio>

#include "common/utf8.h"

namespace h4 {

namespace {

// A carriage return counts as blank, so lines that end in CR LF lose it when trimmed.
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

std::string_view Trim(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

// Runs of blanks yield no empty token, so a token has at least one character. The tokens are views
// into `s` and must not outlive its text.
std::vector<std::string_view> Tokens(std::string_view s) {
  std::vector<std::string_view> tokens;
  std::size_t at = 0;
  while (at < s.size()) {
    while (at < s.size() && IsBlank(s[at])) ++at;
    const std::size_t start = at;
    while (at < s.size() && !IsBlank(s[at])) ++at;
    if (at > start) tokens.push_back(s.substr(start, at - start));
  }
  return tokens;
}

// A whole number: "0x" or "$" and hexadecimal digits, or decimal digits.
std::optional<std::int64_t> Number(std::string_view token) {
  // "$1F" and "0x1F" both give 31; a bare prefix leaves nothing to read and is refused.
  int base = 10;
  if (token.starts_with("0x") || token.starts_with("0X")) {
    token.remove_prefix(2);
    base = 16;
  } else if (token.starts_with("$")) {
    token.remove_prefix(1);
    base = 16;
  }
  // Twelve digits, even hexadecimal ones, stay below 2^48, so the value fits.
  if (token.empty() || token.size() > 12) return std::nullopt;
  std::int64_t value = 0;
  const auto [end, error] = std::from_chars(token.data(), token.data() + token.size(), value, base);
  // from_chars stops at the first character it cannot use and takes a leading minus, so "12x" is
  // caught by `end` and "-5" by the sign.
  if (error != std::errc() || end != token.data() + token.size() || value < 0) return std::nullopt;
  return value;
}

std::string Hex(std::int64_t value, int digits) {
  char text[24];
  std::snprintf(text, sizeof text, "0x%0*llX", digits, static_cast<unsigned long long>(value));
  return text;
}

// The character a char-tile line names: one byte, one UTF-8 sequence, or
// "U+XXXX" for a character that cannot be written there (a blank).
std::optional<std::string> Character(std::string_view token) {
  if (token.size() == 1) return std::string(token);
  if (token.starts_with("U+") || token.starts_with("u+")) {
    std::uint32_t code = 0;
    const std::string_view digits = token.substr(2);
    const auto [end, error] =
        std::from_chars(digits.data(), digits.data() + digits.size(), code, 16);
    // The surrogates D800 to DFFF and values above 10FFFF have no UTF-8 form. "U+0020" passes and
    // gives one blank.
    if (digits.empty() || error != std::errc() || end != digits.data() + digits.size() ||
        code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
      return std::nullopt;
    }
    std::string bytes;
    AppendUtf8(bytes, code);
    return bytes;
  }
  if (Utf8SequenceLength(token) == token.size()) return std::string(token);
  return std::nullopt;
}

// Tells a colour from a comment: six hexadecimal digits right after the "#", then a blank or the
// end. "#1E4AC8" passes, "#1E4AC8F" and "# note" do not.
bool IsColourAt(std::string_view line, std::size_t hash) {
  const std::string_view rest = line.substr(hash + 1);
  if (rest.size() < 6 || (rest.size() > 6 && !IsBlank(rest[6]))) return false;
  return std::all_of(rest.begin(), rest.begin() + 6,
                     [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; });
}

// Holds the profile and the errors of one read. `name` is a view, so the caller's text must
// outlive the Reader, and `line` has to be advanced before Line is called, since Error prints it.
struct Reader {
  PreviewProfile profile;
  std::vector<std::string> errors;
  std::string_view name;
  std::size_t line = 0;

  void Error(const std::string& what) {
    errors.push_back(std::string(name) + ":" + std::to_string(line) + ": " + what);
  }

  // One number of `key` between `low` and `high`.
  std::optional<int> Bounded(std::string_view key, std::string_view token, std::int64_t low,
                             std::int64_t high) {
    const std::optional<std::int64_t> value = Number(token);
    if (!value) {
      Error(std::string(key) + ": '" + std::string(token) + "' is not a number");
      return std::nullopt;
    }
    if (*value < low || *value > high) {
      Error(std::string(key) + ": " + std::string(token) + " is not between " +
            std::to_string(low) + " and " + std::to_string(high));
      return std::nullopt;
    }
    // The cast loses nothing: the ranges passed in end at 4096 at most.
    return static_cast<int>(*value);
  }

  // Exactly `count` tokens, or an error.
  bool Count(std::string_view key, const std::vector<std::string_view>& tokens, std::size_t count) {
    if (tokens.size() == count) return true;
    Error(std::string(key) + " takes " + std::to_string(count) +
          (count == 1 ? " value" : " values") + ", not " + std::to_string(tokens.size()));
    return false;
  }

  // Adds to the list instead of replacing it, so a key may be repeated on several lines; a code
  // already there is dropped. A bad code is reported and the good ones beside it are still kept.
  void Codes(std::string_view key, const std::vector<std::string_view>& tokens,
             std::vector<int>& codes) {
    if (tokens.empty()) Error(std::string(key) + " takes at least one code");
    for (std::string_view token : tokens) {
      if (const auto code = Bounded(key, token, 0, 255)) {
        if (std::find(codes.begin(), codes.end(), *code) == codes.end()) codes.push_back(*code);
      }
    }
  }

  // Checks the value of one key and stores it. A field is assigned once its token has passed, so a
  // refused token leaves it as it was. A key with a single value, given twice, ends with the later
  // one.
  void Line(std::string_view key, std::string_view value) {
    const std::vector<std::string_view> tokens = Tokens(value);
    PreviewProfile& p = profile;
    auto one = [&](std::int64_t low, std::int64_t high, int& into) {
      if (!Count(key, tokens, 1)) return;
      if (const auto v = Bounded(key, tokens[0], low, high)) into = *v;
    };
    if (key == "font-offset") {
      if (!Count(key, tokens, 1)) return;
      const std::optional<std::int64_t> v = Number(tokens[0]);
      if (!v) {
        Error("font-offset: '" + std::string(tokens[0]) + "' is not a number");
      } else {
        p.fontOffset = *v;
      }
    } else if (key == "font-bits") {
      if (!Count(key, tokens, 1)) return;
      if (tokens[0] == "1" || tokens[0] == "2") {
        p.fontBits = tokens[0][0] - '0';
      } else {
        Error("font-bits: '" + std::string(tokens[0]) + "' is neither 1 nor 2");
      }
    } else if (key == "font-first") {
      one(0, 255, p.fontFirst);
    } else if (key == "font-tiles") {
      one(1, 4096, p.fontTiles);
    } else if (key == "unknown-tile") {
      one(0, 4095, p.unknownTile);
    } else if (key == "code-tile") {
      if (!Count(key, tokens, 2)) return;
      // Both tokens are checked before either is used, so one line can report two mistakes. A
      // second line for the same code replaces its tile.
      const auto code = Bounded(key, tokens[0], 0, 255);
      const auto tile = Bounded(key, tokens[1], 0, 4095);
      if (code && tile) p.codeTiles[*code] = *tile;
    } else if (key == "char-tile") {
      if (!Count(key, tokens, 2)) return;
      const std::optional<std::string> character = Character(tokens[0]);
      if (!character) {
        Error("char-tile: '" + std::string(tokens[0]) +
              "' is not one character (write a blank as U+0020)");
      }
      const auto tile = Bounded(key, tokens[1], 0, 4095);
      if (character && tile) p.charTiles[*character] = *tile;
    } else if (key == "columns") {
      one(1, 64, p.columns);
    } else if (key == "lines") {
      one(1, 64, p.lines);
    } else if (key == "wrap") {
      if (!Count(key, tokens, 1)) return;
      if (tokens[0] == "words") {
        p.wrap = PreviewProfile::Wrap::kWords;
      } else if (tokens[0] == "column") {
        p.wrap = PreviewProfile::Wrap::kColumn;
      } else {
        Error("wrap: '" + std::string(tokens[0]) + "' is neither words nor column");
      }
    } else if (key == "full") {
      if (!Count(key, tokens, 1)) return;
      if (tokens[0] == "page") {
        p.full = PreviewProfile::Full::kNewPage;
      } else if (tokens[0] == "cut") {
        p.full = PreviewProfile::Full::kCut;
      } else {
        Error("full: '" + std::string(tokens[0]) + "' is neither page nor cut");
      }
    } else if (key == "max-pages") {
      one(0, 255, p.maxPages);
    } else if (key == "line-break") {
      Codes(key, tokens, p.lineBreaks);
    } else if (key == "page-break") {
      Codes(key, tokens, p.pageBreaks);
    } else if (key == "name") {
      if (!Count(key, tokens, 2)) return;
      const auto code = Bounded(key, tokens[0], 0, 255);
      const auto width = Bounded(key, tokens[1], 0, 64);
      if (code && width) p.nameWidths[*code] = *width;
    } else if (key == "colours") {
      if (!Count(key, tokens, 4)) return;
      for (std::size_t i = 0; i < 4; ++i) {
        std::string_view token = tokens[i];
        std::uint32_t rgb = 0;
        const bool hash = token.starts_with("#");
        if (hash) token.remove_prefix(1);
        const auto [end, error] =
            std::from_chars(token.data(), token.data() + token.size(), rgb, 16);
        // from_chars alone would accept "1E" or stop inside "12345G", so the length and the end
        // are tested too. A bad colour leaves its place unchanged and the loop goes on to the
        // next.
        if (!hash || token.size() != 6 || error != std::errc() ||
            end != token.data() + token.size()) {
          Error("colours: '" + std::string(tokens[i]) + "' is not a colour such as #1E4AC8");
          continue;
        }
        p.colours[i] = rgb;
      }
    } else {
      Error("unknown key '" + std::string(key) + "'");
    }
  }
};

}  // namespace

PreviewProfileRead ReadPreviewProfile(std::string_view text, std::string_view name) {
  Reader reader;
  reader.name = name;
  // A UTF-8 byte order mark would otherwise become part of the first key.
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  std::size_t from = 0;
  while (from < text.size()) {
    std::size_t end = text.find('\n', from);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(from, end - from);
    // Moves on before the `continue` statements below can skip it. After a last line without a
    // line feed, `from` is one past the size and ends the loop.
    from = end + 1;
    ++reader.line;
    // "#" at the start of the line or after a blank begins a comment,
    // unless it begins a colour (#1E4AC8).
    for (std::size_t hash = line.find('#'); hash != std::string_view::npos;
         hash = line.find('#', hash + 1)) {
      // A "#" inside a word stays: in "a#b # c" the scan passes the first and cuts at the second.
      if (hash > 0 && !IsBlank(line[hash - 1])) continue;
      if (IsColourAt(line, hash)) continue;
      line = line.substr(0, hash);
      break;
    }
    line = Trim(line);
    if (line.empty()) continue;
    // Splits at the first "=", so a value may itself contain one, as in "char-tile = = 0x3D".
    const std::size_t equals = line.find('=');
    if (equals == std::string_view::npos) {
      reader.Error("'" + std::string(line) + "' is not a key = value line");
      continue;
    }
    const std::string_view key = Trim(line.substr(0, equals));
    reader.Line(key, Trim(line.substr(equals + 1)));
  }
  // No line can store a negative offset, or 0 for columns or lines, so these values mean that
  // nothing was stored. A key whose only line was refused gives this message besides its own. No
  // single line is to blame, so the message carries no line number.
  if (reader.profile.fontOffset < 0)
    reader.errors.push_back(std::string(name) + ": no font-offset");
  if (reader.profile.columns == 0) reader.errors.push_back(std::string(name) + ": no columns");
  if (reader.profile.lines == 0) reader.errors.push_back(std::string(name) + ": no lines");
  PreviewProfileRead read;
  read.errors = std::move(reader.errors);
  if (read.errors.empty()) read.profile = std::move(reader.profile);
  return read;
}

std::string PreviewProfileText(const PreviewProfile& p) {
  std::string text = "# How the game draws its text (h4text preview profile)\n";
  text += "font-offset = " + Hex(p.fontOffset, 5) + "\n";
  text += "font-bits = " + std::to_string(p.fontBits) + "\n";
  text += "font-first = " + Hex(p.fontFirst, 2) + "\n";
  text += "font-tiles = " + std::to_string(p.fontTiles) + "\n";
  // The reader takes no negative tile, so one is left out.
  if (p.unknownTile >= 0) text += "unknown-tile = " + Hex(p.unknownTile, 2) + "\n";
  for (const auto& [code, tile] : p.codeTiles) {
    text += "code-tile = " + Hex(code, 2) + " " + Hex(tile, 2) + "\n";
  }
  for (const auto& [character, tile] : p.charTiles) {
    // A blank would vanish between the tokens, so single bytes up to 0x20 are spelled by number: a
    // space becomes "U+0020", cut from Hex's "0x0020". Longer sequences are written as they are.
    const bool plain = character.size() > 1 || static_cast<unsigned char>(character[0]) > 0x20;
    text += "char-tile = " + (plain ? character : "U+" + Hex(character[0], 4).substr(2)) + " " +
            Hex(tile, 2) + "\n";
  }
  text += "columns = " + std::to_string(p.columns) + "\n";
  text += "lines = " + std::to_string(p.lines) + "\n";
  text +=
      std::string("wrap = ") + (p.wrap == PreviewProfile::Wrap::kWords ? "words" : "column") + "\n";
  text +=
      std::string("full = ") + (p.full == PreviewProfile::Full::kNewPage ? "page" : "cut") + "\n";
  if (p.maxPages > 0) text += "max-pages = " + std::to_string(p.maxPages) + "\n";
  auto codes = [&](const char* key, const std::vector<int>& list) {
    // The reader refuses a key with no codes, so an empty list gets no line.
    if (list.empty()) return;
    text += key;
    text += " =";
    for (int code : list) text += " " + Hex(code, 2);
    text += "\n";
  };
  codes("line-break", p.lineBreaks);
  codes("page-break", p.pageBreaks);
  for (const auto& [code, width] : p.nameWidths) {
    text += "name = " + Hex(code, 2) + " " + std::to_string(width) + "\n";
  }
  text += "colours =";
  for (std::uint32_t rgb : p.colours) {
    char colour[16];
    // The mask keeps the number to the six digits the reader requires.
    std::snprintf(colour, sizeof colour, " #%06X", static_cast<unsigned>(rgb & 0xFFFFFF));
    text += colour;
  }
  text += "\n";
  return text;
}

}  // namespace h4
