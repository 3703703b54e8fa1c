/*
 * Turns a script file's bytes into numbered, classified lines. ModelScriptLines trims each piece
 * from SplitTextFile and passes it to ModelClassify, which picks the kind by prefix and takes the
 * argument through SecondOrFirst and, for numeric directives, ModelNumber. Two flags carry over
 * from piece to piece: whether a text block is open and whether a comment is still running. Order
 * therefore matters, as ";x" is a comment outside a block and text inside one.
 */
#include "fuzz/script_model.h"

#include <cstdlib>
#include <string_view>

#include "fuzz/text_file_model.h"

namespace h4::fuzz {

namespace {

bool IsCSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

std::vector<std::string> Tokens(const std::string& text) {
  std::vector<std::string> tokens;
  std::string token;
  for (const char c : text) {
    if (IsCSpace(c)) {
      if (!token.empty()) tokens.push_back(token);
      token.clear();
    } else {
      token += c;
    }
  }
  if (!token.empty()) tokens.push_back(token);
  return tokens;
}

// A directive without an argument yields its own name: ".PTRLIST" alone gives ".PTRLIST", which
// ModelNumber reads as 0 because it holds no leading digits.
std::string SecondOrFirst(const std::string& text) {
  const std::vector<std::string> tokens = Tokens(text);
  if (tokens.size() >= 2) return tokens[1];
  return tokens.empty() ? std::string() : tokens[0];
}

bool PrefixIgnoringCase(const std::string& line, std::string_view prefix) {
  if (line.size() < prefix.size()) return false;
  for (std::size_t k = 0; k < prefix.size(); ++k) {
    char c = line[k];
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    char p = prefix[k];
    if (p >= 'a' && p <= 'z') p = static_cast<char>(p - 'a' + 'A');
    if (c != p) return false;
  }
  return true;
}

}  // namespace

std::string ModelTrim(const std::string& line) {
  std::size_t begin = 0;
  std::size_t end = line.size();
  while (begin < end && static_cast<unsigned char>(line[begin]) <= 0x20) ++begin;
  while (end > begin && static_cast<unsigned char>(line[end - 1]) <= 0x20) --end;
  return line.substr(begin, end - begin);
}

std::int32_t ModelNumber(const std::string& token) {
  if (token.starts_with("'")) {
    // The signed char makes codes from 0x80 up negative: byte 0xE9 gives -23.
    return token.size() > 1 ? static_cast<std::int32_t>(static_cast<signed char>(token[1])) : 0;
  }
  std::string digits = token;
  int base = 10;
  if (token.starts_with("$") || token.starts_with("x") || token.starts_with("X")) {
    digits = token.substr(1);
    base = 16;
  } else if (token.starts_with("0x") || token.starts_with("0X") || token.starts_with("\\x") ||
             token.starts_with("\\X")) {
    digits = token.substr(2);
    base = 16;
  }
  bool negative = false;
  // The sign comes after the base prefix, so "$-10" is -16, while "-$10" is read as decimal and
  // gives 0.
  if (!digits.empty() && (digits[0] == '+' || digits[0] == '-')) {
    negative = digits[0] == '-';
    digits.erase(0, 1);
  }
  // strtoull would take blanks and a second sign; the format takes neither.
  if (digits.empty() || IsCSpace(digits[0]) || digits[0] == '+' || digits[0] == '-') return 0;
  const unsigned long long magnitude = std::strtoull(digits.c_str(), nullptr, base);
  // Magnitudes over 32 bits give -1 whatever the sign, including those strtoull caps at its
  // maximum.
  if (magnitude > 0xFFFFFFFFull) return -1;
  const auto value = static_cast<std::uint32_t>(magnitude);
  // Negating as unsigned wraps instead of overflowing; "$FFFFFFFF" comes out as -1.
  return static_cast<std::int32_t>(negative ? 0u - value : value);
}

ClassifiedLine ModelClassify(const std::string& t, bool inside) {
  ClassifiedLine line;
  if (t.empty()) return line;
  if (!inside && (t[0] == ';' || t[0] == '{' || t[0] == '}' || t.starts_with("//"))) {
    line.kind = LineKind::kComment;
    return line;
  }
  // Blanking the first '=' lets ".PTRLIST=$2F067" split into two tokens just like the spaced form.
  std::string spaced = t;
  if (const std::size_t equals = spaced.find('='); equals != std::string::npos)
    spaced[equals] = ' ';
  if (PrefixIgnoringCase(t, ".TEXT")) {
    line.kind = LineKind::kText;
  } else if (PrefixIgnoringCase(t, ".ENDT")) {
    line.kind = LineKind::kEndt;
  } else if (PrefixIgnoringCase(t, ".START-TEXT")) {
    line.kind = LineKind::kStartText;
    line.value = ModelNumber(SecondOrFirst(spaced));
  } else if (PrefixIgnoringCase(t, ".END-TEXT")) {
    line.kind = LineKind::kEndText;
    line.value = ModelNumber(SecondOrFirst(spaced));
  } else if (PrefixIgnoringCase(t, ".PTRLIST")) {
    line.kind = LineKind::kPtrList;
    line.value = ModelNumber(SecondOrFirst(spaced));
  } else if (PrefixIgnoringCase(t, ".POINTER")) {
    line.kind = LineKind::kPointer;
    line.name = SecondOrFirst(spaced);
  } else if (PrefixIgnoringCase(t, "_Label_")) {
    line.kind = LineKind::kLabel;
    // The cut at the colon turns "_Label_0000B06D: x" into "_Label_0000B06D"; without a colon the
    // whole line is kept.
    line.name = SecondOrFirst(t.substr(0, t.find(':')));
  } else {
    line.kind = LineKind::kTextLine;
  }
  return line;
}

std::vector<ModelLine> ModelScriptLines(std::span<const std::uint8_t> bytes) {
  std::vector<ModelLine> lines;
  bool inside = false;
  bool commentGoesOn = false;
  if (IsUtf16File(bytes)) return lines;
  for (const ModelPiece& piece : SplitTextFile(AfterUtf8Mark(bytes))) {
    ModelLine line;
    // Numbers count pieces, not line feeds, so a long line split in two takes two numbers.
    line.lineNumber = static_cast<std::int64_t>(lines.size()) + 1;
    line.text = ModelTrim(piece.text);
    if (commentGoesOn) {
      line.classified.kind = LineKind::kComment;
    } else {
      line.classified = ModelClassify(line.text, inside);
    }
    // A comment piece without a line feed makes the next piece a comment too, so a ".TEXT" at the
    // start of that remainder opens no block.
    commentGoesOn = line.classified.kind == LineKind::kComment && !piece.lineFeed;
    if (line.classified.kind == LineKind::kText) inside = true;
    if (line.classified.kind == LineKind::kEndt) inside = false;
    lines.push_back(std::move(line));
  }
  return lines;
}

}  // namespace h4::fuzz
