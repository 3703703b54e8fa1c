/*
 * Turns an image's edits into runs of replaced bytes, and a recovery copy into bytes and back.
 * Writing appends the fields in a fixed order and closes them with a check sum. Reading walks the
 * same order through one FieldReader, whose first failure sticks, so the steps after it take
 * nothing more. The text comes before the image, so damage further on still leaves the text
 * readable. Both public readers go through Parse and differ only in whether a faulty copy gives
 * nothing or its readable part. A field added or moved on the writing side needs the same step on
 * the reading side.
 */
#include "app/recovery_format.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <map>
#include <utility>

#include "common/crc32.h"

namespace h4 {

namespace {

// Must stay the start of kFormatLine: Parse uses it to tell a copy with another version after the
// name from a file of some other kind.
constexpr std::string_view kFormatName = "h4text recovery ";
constexpr char kFormatLine[] = "h4text recovery 2\n";
// Unchanged bytes between two changed ones that go with one change rather
// than start another: each change costs a line of its own.
constexpr std::size_t kJoinGap = 8;

// The length leaves out the closing newline: "rom" with "a.bin" gives "rom 5\na.bin\n". As the
// reader counts bytes, a value may itself hold newlines or zero bytes.
void PutField(std::string& out, const char* name, std::string_view value) {
  out += name;
  out += ' ';
  out += std::to_string(value.size());
  out += '\n';
  out += value;
  out += '\n';
}

std::string_view AsChars(std::span<const std::uint8_t> bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

std::string Utf16Le(const std::u16string& text) {
  std::string bytes;
  bytes.reserve(text.size() * 2);
  for (const char16_t c : text) {
    // Low byte first by arithmetic, so the bytes are the same whatever the machine's byte order.
    bytes.push_back(static_cast<char>(c & 0xFF));
    bytes.push_back(static_cast<char>(c >> 8));
  }
  return bytes;
}

std::string Hex8(std::uint32_t value) {
  // Eight digits and the ending zero. The padding matters, as Parse takes exactly eight characters
  // and compares them as text: 0x1a2b must give "00001a2b".
  char text[9];
  std::snprintf(text, sizeof text, "%08x", value);
  return text;
}

// Reads the fields of a copy in their order; the first mismatch ends it for
// good, and says where and whether the bytes simply ran out.
class FieldReader {
 public:
  // Both views point into the caller's bytes, as do the values handed out by Bytes and Field, so
  // those bytes must outlive them.
  explicit FieldReader(std::string_view bytes) : all_(bytes), rest_(bytes) {}

  bool Literal(std::string_view text) {
    if (!ok_) return false;
    // When what is left is a shorter beginning of `text`, the input ran out: "rom" where "romsize"
    // is due counts as cut short, "rox" as foreign bytes. Nothing is taken on a mismatch, so the
    // recorded place is where the expected text should have begun.
    if (rest_.substr(0, text.size()) != text) {
      const bool prefix = text.substr(0, rest_.size()) == rest_;
      return Fail(prefix && rest_.size() < text.size());
    }
    rest_.remove_prefix(text.size());
    return true;
  }

  // Takes `text` when it comes next; a mismatch is no failure.
  bool Maybe(std::string_view text) {
    if (!ok_ || rest_.substr(0, text.size()) != text) return false;
    rest_.remove_prefix(text.size());
    return true;
  }

  // A decimal number ended by `end`.
  std::optional<std::uint64_t> Decimal(char end) {
    if (!ok_) return std::nullopt;
    std::uint64_t value = 0;
    const auto [stop, error] = std::from_chars(rest_.data(), rest_.data() + rest_.size(), value);
    // For an unsigned value from_chars takes no sign or leading space, and a number beyond 64 bits
    // is an error, so none wraps round to a small one.
    if (error != std::errc() || stop == rest_.data()) {
      Fail(rest_.empty());
      return std::nullopt;
    }
    rest_.remove_prefix(static_cast<std::size_t>(stop - rest_.data()));
    if (!Literal(std::string_view(&end, 1))) return std::nullopt;
    return value;
  }

  // "name value\n" with a decimal value.
  std::optional<std::uint64_t> Number(std::string_view name) {
    if (!Literal(name) || !Literal(" ")) return std::nullopt;
    return Decimal('\n');
  }

  // `length` bytes.
  std::optional<std::string_view> Bytes(std::uint64_t length) {
    if (!ok_) return std::nullopt;
    // Compared in 64 bits before the cast below, so an absurd length fails here and is not
    // narrowed to one that fits.
    if (length > rest_.size()) {
      Fail(true);
      return std::nullopt;
    }
    const std::string_view value = rest_.substr(0, static_cast<std::size_t>(length));
    rest_.remove_prefix(value.size());
    return value;
  }

  // "name length\n" + length bytes + "\n".
  std::optional<std::string_view> Field(std::string_view name) {
    const std::optional<std::uint64_t> length = Number(name);
    if (!length) return std::nullopt;
    const std::optional<std::string_view> value = Bytes(*length);
    if (!value || !Literal("\n")) return std::nullopt;
    return value;
  }

  // Fails at the current place; `cut` when the bytes ran out there.
  bool Fail(bool cut) {
    // Only the first failure is recorded; a caller may go on calling after it without changing the
    // place or the reason that Fault gives.
    if (ok_) {
      ok_ = false;
      cut_ = cut;
      at_ = all_.size() - rest_.size();
    }
    return false;
  }

  bool Ok() const { return ok_; }
  std::size_t Offset() const { return ok_ ? all_.size() - rest_.size() : at_; }
  std::string_view Rest() const { return rest_; }

  // What went wrong, as the Log says it.
  std::string Fault() const {
    if (all_.empty()) return "it is empty";
    if (cut_) return "it is cut short after " + std::to_string(all_.size()) + " bytes";
    return "it holds bytes that do not belong there at byte " + std::to_string(at_);
  }

 private:
  std::string_view all_;
  std::string_view rest_;
  bool ok_ = true;
  bool cut_ = false;
  std::size_t at_ = 0;
};

// Reads the fields before the image's: everything but RomChanges. Sets
// HasText once the text is read whole.
void ReadTextFields(FieldReader& read, RecoveryCopyPart& part) {
  // Fields are stored as they are read, so those before a fault stay in `part` when this returns
  // early.
  RecoveryCopy& copy = part.Copy;
  const std::optional<std::uint64_t> saved = read.Number("saved");
  if (!saved) return;
  copy.SavedAt = static_cast<std::int64_t>(*saved);
  for (auto [name, field] : {std::pair{"rom", &copy.RomPath}, std::pair{"table", &copy.TablePath},
                             std::pair{"textpath", &copy.TextPath}}) {
    const std::optional<std::string_view> value = read.Field(name);
    if (!value) return;
    *field = std::string(*value);
  }
  // The first choice is tried with Maybe, which may miss without harm; Literal on the last one
  // turns a miss of both into the failure.
  if (read.Maybe("encoding utf8\n")) {
    copy.Encoding = TextEncoding::kUtf8;
  } else if (!read.Literal("encoding latin1\n")) {
    return;
  }
  if (read.Maybe("textmodified 1\n")) {
    copy.TextModified = true;
  } else if (!read.Literal("textmodified 0\n")) {
    return;
  }
  const std::optional<std::string_view> text = read.Field("text");
  if (!text) return;
  // UTF-16 takes two bytes a unit, so an odd length cannot have come from Utf16Le.
  if (text->size() % 2 != 0) {
    read.Fail(false);
    return;
  }
  copy.Text.reserve(text->size() / 2);
  for (std::size_t i = 0; i < text->size(); i += 2) {
    // The casts to unsigned char keep a signed char from spreading its sign: the bytes E9 00 give
    // 0x00E9, where a negative low byte would give 0xFFE9.
    copy.Text.push_back(static_cast<char16_t>(static_cast<unsigned char>((*text)[i]) |
                                              static_cast<unsigned char>((*text)[i + 1]) << 8));
  }
  part.HasText = true;
}

// The image's fields: "noimage", or "romsize N" and its changes, then
// "changes end".
std::optional<ImageChanges> ReadImageFields(FieldReader& read, bool& none) {
  // nullopt comes back both for "noimage" and for a failure; `none` and read.Ok() tell them apart.
  none = read.Maybe("noimage\n");
  if (none) return std::nullopt;
  const std::optional<std::uint64_t> size = read.Number("romsize");
  if (!size) return std::nullopt;
  ImageChanges changes;
  changes.RomSize = *size;
  std::uint64_t next = 0;  // the first offset the next change may take
  while (read.Ok() && !read.Maybe("changes end\n")) {
    const bool known = read.Maybe("change ");
    if (!known && !read.Literal("changeafter ")) return std::nullopt;
    const std::optional<std::uint64_t> offset = read.Decimal(' ');
    const std::optional<std::uint64_t> length = read.Decimal('\n');
    if (!offset || !length) return std::nullopt;
    // The offset is checked against RomSize first, so the subtraction cannot wrap. With RomSize 16
    // and offset 12, length 4 passes and 5 is refused. Together with `next` this keeps the changes
    // ascending, apart and inside the image, and the sum that sets `next` cannot overflow.
    if (*length == 0 || *offset < next || *offset > changes.RomSize ||
        *length > changes.RomSize - *offset) {
      read.Fail(false);
      return std::nullopt;
    }
    ImageChange change;
    change.Offset = *offset;
    // A "change" holds its length twice over, the replaced bytes and then the new ones; a
    // "changeafter" holds only the new ones and leaves Before empty.
    if (known) {
      const std::optional<std::string_view> before = read.Bytes(*length);
      if (!before) return std::nullopt;
      change.Before.assign(before->begin(), before->end());
    }
    const std::optional<std::string_view> after = read.Bytes(*length);
    if (!after || !read.Literal("\n")) return std::nullopt;
    change.After.assign(after->begin(), after->end());
    next = *offset + *length;
    changes.Changes.push_back(std::move(change));
  }
  if (!read.Ok()) return std::nullopt;
  return changes;
}

// Parses a copy; `whole` is set when nothing is wrong with it.
RecoveryCopyPart Parse(std::string_view bytes, std::optional<ImageChanges>& image, bool& whole) {
  RecoveryCopyPart part;
  whole = false;
  FieldReader read(bytes);
  if (!read.Maybe(kFormatLine)) {
    const std::size_t line = bytes.find('\n');
    // Asked first, since empty input would also pass as a beginning of the format name below.
    if (bytes.empty()) {
      part.Fault = "it is empty";
    } else if (bytes.substr(0, kFormatName.size()) == kFormatName &&
               line != std::string_view::npos) {
      part.Fault = "it was written in a format this program does not know ('" +
                   std::string(bytes.substr(0, line)) + "')";
    } else if (bytes.substr(0, kFormatName.size()) == kFormatName ||
               kFormatName.substr(0, bytes.size()) == bytes) {
      part.Fault = "it is cut short after " + std::to_string(bytes.size()) + " bytes";
    } else {
      part.Fault = "it is not a recovery copy of this program";
    }
    return part;
  }
  ReadTextFields(read, part);
  if (!read.Ok()) {
    part.Fault = read.Fault();
    return part;
  }
  bool none = false;
  image = ReadImageFields(read, none);
  // Taken before "end " is read: the check sum covers the bytes up to here, just as
  // FormatRecoveryCopy sums them before it adds that line.
  const std::size_t endAt = read.Offset();
  if (read.Ok() && read.Literal("end ")) {
    const std::optional<std::string_view> sum = read.Bytes(8);
    if (sum && read.Literal("\n")) {
      if (!read.Rest().empty()) {
        part.Fault = "it goes on after its end, at byte " + std::to_string(read.Offset());
        return part;
      }
      const std::uint32_t crc =
          Crc32(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), endAt));
      if (*sum != Hex8(crc)) {
        part.Fault = "its check sum does not match its content";
        return part;
      }
      whole = true;
      return part;
    }
  }
  // Reached when the image's fields or the end line failed to read; the text is already in `part`
  // by then.
  part.Fault = read.Fault();
  return part;
}

}  // namespace

// --- Changes -------------------------------------------------------------------

ImageChanges ChangesBetween(std::span<const std::uint8_t> loaded,
                            std::span<const std::uint8_t> now) {
  ImageChanges changes;
  changes.RomSize = loaded.size();
  // Only the common length is compared; bytes past the shorter side give no change.
  const std::size_t size = std::min(loaded.size(), now.size());
  std::size_t i = 0;
  while (i < size) {
    if (loaded[i] == now[i]) {
      ++i;
      continue;
    }
    const std::size_t start = i;
    std::size_t end = i + 1;  // one past the last changed byte
    // The change goes on while another changed byte comes within the gap.
    for (std::size_t j = end; j < size && j < end + kJoinGap; ++j) {
      if (loaded[j] != now[j]) end = j + 1;
    }
    ImageChange change;
    change.Offset = start;
    change.Before.assign(loaded.begin() + static_cast<std::ptrdiff_t>(start),
                         loaded.begin() + static_cast<std::ptrdiff_t>(end));
    change.After.assign(now.begin() + static_cast<std::ptrdiff_t>(start),
                        now.begin() + static_cast<std::ptrdiff_t>(end));
    changes.Changes.push_back(std::move(change));
    i = end;
  }
  return changes;
}

ImageChanges ChangesSinceLoad(const RomBuffers& buffers) {
  const std::optional<std::vector<std::uint8_t>> loaded = buffers.Loaded.Rebuild(buffers.RomData);
  if (loaded) return ChangesBetween(*loaded, buffers.RomData);
  ImageChanges whole;
  whole.RomSize = buffers.RomData.size();
  // An empty image gets no change at all, as ReadImageFields refuses a change of length 0.
  if (!buffers.RomData.empty()) whole.Changes.push_back({0, {}, buffers.RomData});
  return whole;
}

// Gives the changes by comparing only the pages whose loaded bytes were kept, without rebuilding
// the whole loaded image; when those pages do not cover the image it falls back to
// ChangesSinceLoad.
ImageChanges ChangesInKeptPages(const RomBuffers& buffers) {
  const std::vector<std::uint8_t>& now = buffers.RomData;
  const std::map<std::size_t, std::vector<std::uint8_t>>& kept = buffers.Loaded.KeptPages();
  ImageChanges changes;
  changes.RomSize = now.size();
  if (!buffers.Loaded.Covers(now)) return ChangesSinceLoad(buffers);
  // Runs of pages that follow one another are compared as one stretch, so
  // that a change that goes on into the next page is one change, as
  // ChangesBetween finds it; a page not kept holds the loaded bytes, and is
  // wider than the gap that joins two changes.
  static_assert(kJoinGap < LoadedBytes::kPageSize);
  std::vector<std::uint8_t> loaded;
  for (auto page = kept.begin(); page != kept.end();) {
    const std::size_t from = page->first * LoadedBytes::kPageSize;
    loaded.clear();
    std::size_t next = page->first;
    // Pages 3, 4 and 6 give the stretches 3-4 and 6. The first test always holds on entry, so the
    // outer loop moves on. Only the first page's offset is worked out, so every page but the last
    // of a stretch must be kPageSize long.
    for (; page != kept.end() && page->first == next; ++page, ++next) {
      loaded.insert(loaded.end(), page->second.begin(), page->second.end());
    }
    const std::span<const std::uint8_t> stretch =
        std::span(now).subspan(from, std::min(loaded.size(), now.size() - from));
    // The offsets found count from the start of the stretch, hence the addition; the stretch's own
    // RomSize is dropped. The loop keeps the temporary result alive, so moving from its changes is
    // sound.
    for (ImageChange& change : ChangesBetween(loaded, stretch).Changes) {
      change.Offset += from;
      changes.Changes.push_back(std::move(change));
    }
  }
  return changes;
}

ImageChanges ChangesInKeptPages(const RomImage& rom) {
  if (!IsRomLoaded(rom)) return {};
  return ChangesInKeptPages(*rom.Buffers);
}

ImageChanges ChangesSinceLoad(const RomImage& rom) {
  if (!IsRomLoaded(rom)) return {};
  return ChangesSinceLoad(*rom.Buffers);
}

// --- Copies --------------------------------------------------------------------

std::string FormatRecoveryCopy(const RecoveryCopy& copy) {
  std::string out = kFormatLine;
  // A time before 1970 is written as 0, because the reader takes no minus sign.
  out += "saved " + std::to_string(copy.SavedAt < 0 ? 0 : copy.SavedAt) + "\n";
  PutField(out, "rom", copy.RomPath);
  PutField(out, "table", copy.TablePath);
  PutField(out, "textpath", copy.TextPath);
  out += copy.Encoding == TextEncoding::kUtf8 ? "encoding utf8\n" : "encoding latin1\n";
  out += copy.TextModified ? "textmodified 1\n" : "textmodified 0\n";
  PutField(out, "text", Utf16Le(copy.Text));
  if (copy.RomChanges) {
    out += "romsize " + std::to_string(copy.RomChanges->RomSize) + "\n";
    for (const ImageChange& change : copy.RomChanges->Changes) {
      const bool known = !change.Before.empty();
      out += known ? "change " : "changeafter ";
      // One length stands for both Before and After, so they must be equally long or the reader
      // loses its place. Replacing 01 02 by 03 04 at offset 16 gives "change 16 2\n", the bytes 01
      // 02 03 04 and a newline.
      out += std::to_string(change.Offset) + " " + std::to_string(change.After.size()) + "\n";
      if (known) out += AsChars(change.Before);
      out += AsChars(change.After);
      out += '\n';
    }
    out += "changes end\n";
  } else {
    out += "noimage\n";
  }
  const std::uint32_t crc =
      Crc32(std::span(reinterpret_cast<const std::uint8_t*>(out.data()), out.size()));
  out += "end " + Hex8(crc) + "\n";
  return out;
}

std::optional<RecoveryCopy> ParseRecoveryCopy(std::string_view bytes) {
  std::optional<ImageChanges> image;
  bool whole = false;
  RecoveryCopyPart part = Parse(bytes, image, whole);
  if (!whole) return std::nullopt;
  // Stays unset for a copy without an image, while an image with no changes comes back set, with
  // its RomSize and an empty list.
  part.Copy.RomChanges = std::move(image);
  return std::move(part.Copy);
}

RecoveryCopyPart ReadRecoveryCopyPart(std::string_view bytes) {
  // Received only to be dropped, so even an image part that read well never reaches the caller.
  std::optional<ImageChanges> image;
  bool whole = false;
  return Parse(bytes, image, whole);
}

}  // namespace h4
