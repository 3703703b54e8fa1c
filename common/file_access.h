#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>

#include "common/unique_file.h"

namespace h4 {

// The program's one way to each of these, on any file it reads or keeps:
//  - a whole-file read (ReadWholeFile, below);
//  - a safe replace of a file's content (ReplaceFileContent in
//    common/atomic_file.h; its siblings: common/named_descriptor.h for
//    targets named through a descriptor, common/file_attributes.h for what
//    the new file keeps of the old, common/temp_file_signals.h for the
//    signals that remove a new file left half made);
//  - a private folder with a random name (MakePrivateFolder) and the random
//    part of a new file's name (RandomName);
//  - a lock on a file kept in a folder (TryLockFile).

// Opens the file at `path` for reading, as fopen(path, "rb") does, but
// never waits in the open: a FIFO that nothing writes to yet opens at once
// (and reads as ended). What the open gives is read as a stream: a regular
// file as ever; a FIFO, a socket or a device, only while its reads wait
// for their writer (StreamReadsWait), else each read takes what is there
// and one with nothing there yet fails with EAGAIN ("Resource temporarily
// unavailable"), so the window is never held by another program. Null,
// with errno set, when it cannot be opened.
UniqueFile OpenToRead(const std::string& path);

// How a program whose reads never wait (the window) reads a FIFO, a socket
// or a device that another program is still writing (`h4text <(...)`, or a
// FIFO a writer holds open): OpenToRead finds the stream's first read
// failing with EAGAIN, or giving bytes, and hands it to the copier with its
// path and `into`, an unnamed private temporary file that already holds
// those first bytes. The copier copies the rest of the stream into `into`
// until a read gives 0 (its writers are gone), showing its progress as it
// goes, and returns 0, or the errno value why it stopped (ECANCELED when
// the user stopped it, EFBIG past kLargestStream bytes). OpenToRead then
// returns `into` from its start, so that what reads a file reads the
// stream's bytes whole, with no more than a piece of it in memory at a
// time. A stream whose first read gives 0 (nothing writes to it) still
// opens as ended; without a copier (the default) streams read as
// OpenToRead says above.
using StreamCopier = std::function<int(int fd, const std::string& path, std::FILE* into)>;
void SetStreamCopier(StreamCopier copier);
// The most bytes a copier takes from one stream: the largest image Open
// ROM file loads.
inline constexpr std::int64_t kLargestStream = 0x7FFFFFFF;

// Whether reads of a FIFO, a socket or a device opened by OpenToRead wait
// for their writer. False at start: the window's reads never wait. The
// companion lets them, so that a pipe on its command line is read to its
// end; a FIFO is then also opened only once a writer has it open, as any
// program that reads a FIFO waits for it, and a FIFO or a socket is read
// through an unnamed temporary file that OpenToRead fills from it (up to
// kLargestStream bytes), so that it reads as a file does, its size known.
void LetStreamReadsWait(bool wait);

// The whole content of a file, or why it could not be read.
struct WholeFile {
  // The file's bytes; when a read failed (`opened` and `error` set), those
  // read before it, which a reader of a stream would have met first.
  std::string bytes;
  // 0, or the errno value of the open or read that failed (EIO when the
  // stream kept none).
  int error = 0;
  // Whether the file could be opened: when `error` is set, false says the
  // open failed, true that a read did.
  bool opened = false;

  bool Ok() const { return error == 0; }
};

// Reads the file at `path` from its start to its end, in pieces, whatever it
// is: a regular file, a pipe, a terminal, a device (read until it ends), as
// OpenToRead opens it.
WholeFile ReadWholeFile(const std::string& path);

// Which characters a random name is made of.
enum class NameCharacters {
  kLettersAndDigits,  // the 26 capitals, the 26 small letters and the 10 digits
  kSmallAndDigits,    // the small letters and the digits, for names read aloud
};

// `length` characters picked at random, for a name that must not be
// guessed or met by chance (a new file is still made with O_EXCL: the name
// only needs to be free).
std::string RandomName(std::size_t length,
                       NameCharacters characters = NameCharacters::kLettersAndDigits);

// A new folder only the user may enter (0700), `prefix` and six random
// characters in `base` (the working folder when empty), or why none could
// be made.
struct PrivateFolder {
  // The folder's path; empty when `error` is set.
  std::string path;
  // 0, or the errno value of the call that failed.
  int error = 0;
};
PrivateFolder MakePrivateFolder(const std::string& base, const std::string& prefix);

// Opens (making it, 0600, when missing) and locks the lock file `name` in
// the folder open as `dirFd`, without waiting: the system's advisory lock
// (flock), which ends with the descriptor, so with the program however it
// ends. The descriptor that holds the lock, or -1 when another holds it,
// or the name is a link or anything but the user's regular file, or was
// removed by another between the open and the lock (then it guards
// nothing).
int TryLockFile(int dirFd, const std::string& name);

}  // namespace h4
