#include "insert/script_reader.h"

#include <array>

#include "common/white_space.h"
#include "insert/number_literal.h"

namespace h4 {

namespace {

struct Prefix {
  std::string_view text;
  LineKind kind;
};

// In the order in which they are tested; the first match decides.
constexpr std::array<Prefix, 7> kPrefixes{{
    {".TEXT", LineKind::kText},
    {".ENDT", LineKind::kEndt},
    {".START-TEXT", LineKind::kStartText},
    {".END-TEXT", LineKind::kEndText},
    {".PTRLIST", LineKind::kPtrList},
    {".POINTER", LineKind::kPointer},
    {"_Label_", LineKind::kLabel},
}};

char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool BeginsWithIgnoringCase(std::string_view line, std::string_view prefix) {
  if (line.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    if (AsciiLower(line[i]) != AsciiLower(prefix[i])) return false;
  }
  return true;
}

// The second token of `text`, or its first when it has only one (empty when
// it has none). The character at `blank`, when there is one, separates
// tokens as white space does.
std::string_view SecondTokenOrFirst(std::string_view text,
                                    std::size_t blank = std::string_view::npos) {
  // White space lies at or below the blank; the "=" above it.
  const auto separates = [&](std::size_t p) {
    const char c = text[p];
    return static_cast<unsigned char>(c) <= ' ' ? IsWhiteSpace(c) : p == blank;
  };
  std::string_view token;
  std::size_t p = 0;
  for (int taken = 0; taken < 2; ++taken) {
    while (p < text.size() && separates(p)) ++p;
    if (p == text.size()) break;
    const std::size_t start = p;
    while (p < text.size() && !separates(p)) ++p;
    token = text.substr(start, p - start);
  }
  return token;
}

// The argument of .START-TEXT, .END-TEXT, .PTRLIST and .POINTER lines: the
// first "=" reads as a blank.
std::string_view DirectiveArgument(std::string_view line) {
  return SecondTokenOrFirst(line, line.find('='));
}

// The name declared by a label line.
std::string_view LabelName(std::string_view line) {
  return SecondTokenOrFirst(line.substr(0, line.find(':')));
}

bool IsComment(std::string_view trimmed) {
  const char first = trimmed[0];
  return first == ';' || first == '{' || first == '}' || trimmed.starts_with("//");
}

}  // namespace

std::string_view TrimLine(std::string_view line) {
  // Without the unsigned cast, characters from 0x80 up would be negative where char is signed, and
  // would be trimmed as blanks.
  const auto blank = [](char c) { return static_cast<unsigned char>(c) <= 0x20; };
  std::size_t begin = 0;
  std::size_t end = line.size();
  while (begin < end && blank(line[begin])) ++begin;
  while (end > begin && blank(line[end - 1])) --end;
  return line.substr(begin, end - begin);
}

ClassifiedLine ClassifyLine(std::string_view trimmed, BlockState block) {
  ClassifiedLine result;
  if (trimmed.empty()) return result;
  if (block == BlockState::kOutside && IsComment(trimmed)) {
    result.kind = LineKind::kComment;
    return result;
  }
  result.kind = LineKind::kTextLine;
  // Every prefix begins with "." or "_": most text lines are told at once.
  if (trimmed[0] != '.' && trimmed[0] != '_') return result;
  const char second = trimmed.size() > 1 ? AsciiLower(trimmed[1]) : '\0';
  for (const Prefix& prefix : kPrefixes) {
    // Prefixes whose second character differs cannot match: passed over at once.
    if (AsciiLower(prefix.text[1]) != second) continue;
    if (BeginsWithIgnoringCase(trimmed, prefix.text)) {
      result.kind = prefix.kind;
      break;
    }
  }
  switch (result.kind) {
    case LineKind::kStartText:
    case LineKind::kEndText:
    case LineKind::kPtrList:
      result.value = ParseNumber(DirectiveArgument(trimmed));
      break;
    case LineKind::kPointer:
      result.name = DirectiveArgument(trimmed);
      break;
    case LineKind::kLabel:
      result.name = LabelName(trimmed);
      break;
    case LineKind::kEmpty:
    case LineKind::kComment:
    case LineKind::kText:
    case LineKind::kEndt:
    case LineKind::kTextLine:
      break;
  }
  return result;
}

std::string_view DirectivePrefix(LineKind kind) {
  for (const Prefix& prefix : kPrefixes) {
    if (prefix.kind == kind) return prefix.text;
  }
  return {};
}

bool ScriptReader::Next(BlockState block, ScriptLine& line) {
  if (utf16_ || !reader_.Next(piece_)) return false;
  ++lineNumber_;
  line.lineNumber = lineNumber_;
  const std::string_view trimmed = TrimLine(piece_.text);
  line.text.assign(trimmed);
  line.fileLine = piece_.line;
  line.column = piece_.column;
  const std::size_t begin = trimmed.empty()
                                ? piece_.text.size()
                                : static_cast<std::size_t>(trimmed.data() - piece_.text.data());
  const std::size_t end = begin + trimmed.size();
  if (!trimmed.empty()) line.column += static_cast<std::int64_t>(begin);
  line.continuesLine = lineGoesOn_;
  // A full read goes on in the next piece unless only the line's end (or
  // the file's) follows it.
  lineGoesOn_ = piece_.lineGoesOn;
  line.lineGoesOn = lineGoesOn_;
  line.trimmedAtStart = begin;
  line.trimmedAtEnd = piece_.text.size() - end;
  line.trimmedNulColumn = 0;
  const auto nulAt = [&](std::size_t from, std::size_t to) {
    const std::size_t nul = std::string_view(piece_.text).substr(from, to - from).find('\0');
    return nul == std::string_view::npos ? 0
                                         : piece_.column + static_cast<std::int64_t>(from + nul);
  };
  line.trimmedNulColumn = nulAt(0, begin);
  if (line.trimmedNulColumn == 0) line.trimmedNulColumn = nulAt(end, piece_.text.size());
  line.loneCarriageReturnColumn = 0;
  if (const auto& cr = piece_.loneCarriageReturn; cr && *cr > begin && *cr < end) {
    line.loneCarriageReturnColumn = piece_.column + static_cast<std::int64_t>(*cr);
  }
  if (commentGoesOn_) {
    static_cast<ClassifiedLine&>(line) = ClassifiedLine{LineKind::kComment, 0, {}};
  } else {
    static_cast<ClassifiedLine&>(line) = ClassifyLine(line.text, block);
  }
  commentGoesOn_ = line.kind == LineKind::kComment && !piece_.lineFeed;
  return true;
}

}  // namespace h4
