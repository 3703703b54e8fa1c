#include "po/po_file.h"

#include <gettext-po.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csetjmp>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <span>
#include <vector>

#include "common/atomic_file.h"
#include "common/file_access.h"
#include "translation/po_header.h"

// gettext's library leaks the msgctxt of every message it frees (its
// message_free keeps it): a few bytes a string, once per export or import.
// The leak checker of the sanitizer builds is told so, rather than failing
// every program that reads or writes a PO file.
#if defined(__SANITIZE_ADDRESS__)
#define H4_LEAK_CHECKED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define H4_LEAK_CHECKED 1
#endif
#endif
#ifdef H4_LEAK_CHECKED
extern "C" const char* __lsan_default_suppressions() { return "leak:libgettextpo.so\n"; }
#endif

namespace h4 {

namespace {

// What the library said while one call ran. Its handler must not return on
// a fatal error, so it jumps back to the call (RunGuarded), which has no
// object with a destructor between it and the library.
struct Problems {
  std::string first;
  bool any = false;
  std::jmp_buf fatal;
};
thread_local Problems* current = nullptr;

void Note(int severity, const char* filename, std::size_t line, const char* text) {
  if (current == nullptr) return;
  if (severity != PO_SEVERITY_WARNING && !current->any) {
    current->any = true;
    std::string where;
    if (filename != nullptr && line != static_cast<std::size_t>(-1)) {
      where = "line " + std::to_string(line) + ": ";
    }
    current->first = where + (text != nullptr ? text : "");
    while (!current->first.empty() && current->first.back() == '\n') current->first.pop_back();
  }
  if (severity == PO_SEVERITY_FATAL_ERROR) std::longjmp(current->fatal, 1);
}

void XError(int severity, po_message_t, const char* filename, std::size_t line, std::size_t, int,
            const char* text) {
  Note(severity, filename, line, text);
}

void XError2(int severity, po_message_t, const char* filename1, std::size_t line1, std::size_t, int,
             const char* text1, po_message_t, const char*, std::size_t, std::size_t, int,
             const char*) {
  Note(severity, filename1, line1, text1);
}

const po_xerror_handler kHandler = {XError, XError2};

struct FileFree {
  void operator()(po_file_t file) const { po_file_free(file); }
};
using PoFile = std::unique_ptr<std::remove_pointer_t<po_file_t>, FileFree>;

// Reads the file at `path` through the library; nullptr when it failed
// (`problems` says why).
po_file_t GuardedRead(const char* path, Problems& problems) {
  current = &problems;
  po_file_t file = nullptr;
  if (setjmp(problems.fatal) == 0) file = po_file_read(path, &kHandler);
  current = nullptr;
  return file;
}

bool GuardedWrite(po_file_t file, const char* path, Problems& problems) {
  current = &problems;
  bool written = false;
  if (setjmp(problems.fatal) == 0) written = po_file_write(file, path, &kHandler) != nullptr;
  current = nullptr;
  return written && !problems.any;
}

constexpr char kNoPrivateFolder[] = "no private folder could be made for the PO file";

// A file name in a private folder of our own, made in the temporary folder
// (TMPDIR, else /tmp); the file and the folder go with this.
struct PrivateFile {
  PrivateFile() {
    const char* tmp = std::getenv("TMPDIR");
    std::string name =
        std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/h4text-po-XXXXXX";
    folder.assign(name.begin(), name.end());
    folder.push_back('\0');
    if (mkdtemp(folder.data()) == nullptr) {
      folder.clear();
      return;
    }
    path = std::string(folder.data()) + "/strings.po";
  }
  ~PrivateFile() {
    if (!Made()) return;
    unlink(path.c_str());
    rmdir(folder.data());
  }
  PrivateFile(const PrivateFile&) = delete;
  PrivateFile& operator=(const PrivateFile&) = delete;
  bool Made() const { return !folder.empty(); }

  std::vector<char> folder;
  std::string path;
};

// The entry's extracted comments: where the string lies and its room, then
// its notes.
std::string Comments(const StringRow& row) {
  std::string comments;
  if (!row.address.empty()) {
    comments += "address " + row.address;
    if (!row.room.empty()) comments += ", room " + row.room + " bytes";
    comments += '\n';
  }
  if (!row.notes.empty()) comments += row.notes + '\n';
  return comments;
}

}  // namespace

std::optional<std::string> WritePoFile(const std::vector<StringRow>& rows,
                                       const std::string& project, std::string& error) {
  PoFile file(po_file_create());
  po_message_iterator_t iterator = po_message_iterator(file.get(), nullptr);
  po_message_t header = po_message_create();
  po_message_set_msgid(header, "");
  const std::string headerText = PoHeaderText(PoHeader(project, std::time(nullptr)));
  po_message_set_msgstr(header, headerText.c_str());
  po_message_insert(iterator, header);
  for (const StringRow& row : rows) {
    if (row.original.empty()) continue;
    po_message_t message = po_message_create();
    po_message_set_msgctxt(message, row.id.c_str());
    po_message_set_msgid(message, row.original.c_str());
    po_message_set_msgstr(message, row.translation.c_str());
    const std::string comments = Comments(row);
    if (!comments.empty()) po_message_set_extracted_comments(message, comments.c_str());
    po_message_insert(iterator, message);
  }
  po_message_iterator_free(iterator);

  // The library writes to a file name only: a file of a private folder of
  // our own, read back and removed.
  const PrivateFile temporary;
  if (!temporary.Made()) {
    error = kNoPrivateFolder;
    return std::nullopt;
  }
  Problems problems;
  const bool written = GuardedWrite(file.get(), temporary.path.c_str(), problems);
  WholeFile read = written ? ReadWholeFile(temporary.path) : WholeFile{};
  if (!written) {
    error = problems.any ? problems.first : "the PO file could not be written";
    return std::nullopt;
  }
  if (!read.Ok()) {
    error = "the PO file written could not be read back";
    return std::nullopt;
  }
  return std::move(read.bytes);
}

std::optional<std::vector<StringRow>> ReadPoFile(const std::string& path, std::string& error) {
  struct stat info {};
  if (stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
    error = "it is not a file that can be read";
    return std::nullopt;
  }
  Problems problems;
  PoFile file(GuardedRead(path.c_str(), problems));
  if (!file || problems.any) {
    error = problems.any ? problems.first : "it is not a PO file";
    return std::nullopt;
  }
  std::vector<StringRow> rows;
  po_message_iterator_t iterator = po_message_iterator(file.get(), nullptr);
  for (po_message_t message = po_next_message(iterator); message != nullptr;
       message = po_next_message(iterator)) {
    if (po_message_is_obsolete(message) != 0) continue;
    const char* id = po_message_msgid(message);
    const char* context = po_message_msgctxt(message);
    if (context == nullptr && id != nullptr && *id == '\0') continue;  // the header
    StringRow& row = rows.emplace_back();
    row.id = context != nullptr ? context : "";
    row.original = id != nullptr ? id : "";
    const char* translation = po_message_msgstr(message);
    row.translation = translation != nullptr ? translation : "";
    row.fuzzy = po_message_is_fuzzy(message) != 0;
    row.hasNotes = false;
  }
  po_message_iterator_free(iterator);

  // The library keeps no entry's own line: find each entry's msgctxt line.
  const std::string text = ReadWholeFile(path).bytes;
  std::size_t from = 0;
  std::int64_t line = 1;
  for (StringRow& row : rows) {
    const std::string context = "msgctxt \"" + row.id + "\"";
    const std::size_t at = text.find(context, from);
    if (at == std::string::npos) continue;
    line +=
        static_cast<std::int64_t>(std::count(text.begin() + static_cast<std::ptrdiff_t>(from),
                                             text.begin() + static_cast<std::ptrdiff_t>(at), '\n'));
    row.where = line;
    from = at;
  }
  return rows;
}

std::optional<std::vector<StringRow>> ReadPoBytes(std::string_view bytes, std::string& error) {
  // The library reads from a file name only, as it writes.
  const PrivateFile temporary;
  if (!temporary.Made()) {
    error = kNoPrivateFolder;
    return std::nullopt;
  }
  const ReplaceResult written = ReplaceFileContent(
      temporary.path, std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
  if (!written.Ok()) {
    error = "the PO file could not be kept for reading";
    return std::nullopt;
  }
  return ReadPoFile(temporary.path, error);
}

PoCodec GettextPoCodec() { return PoCodec{WritePoFile, ReadPoBytes}; }

}  // namespace h4
