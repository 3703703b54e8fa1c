#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/project_file.h"
#include "app/text_view.h"
#include "insert/line_encoder.h"
#include "rom/rom_image.h"
#include "table/char_table.h"
#include "table/table_encoding.h"
#include "translation/glossary.h"

namespace h4 {

// What a command changed in the working set, as a set of bits. A panel
// recomputes only what depends on the bits it is told.
enum class Change : unsigned {
  kNone = 0,
  // The image's bytes, or the bytes its file held when loaded: a load, an
  // insertion, an undo, a restore.
  kImageBytes = 1u << 0,
  // Which file the image is and whether it is saved: a load, a save, Save
  // ROM file as (RomPath, RomModified, loaded or not, whether a file on disk
  // stands behind it: a project's output once first written). Not its bytes.
  kImageFile = 1u << 1,
  // The character table (its file or its texts); the encoding index has
  // been rebuilt when this is announced.
  kTable = 1u << 2,
  // The text view's text was replaced by a command.
  kViewText = 1u << 3,
  // The view's file or its changed mark (TextViewState).
  kViewFile = 1u << 4,
  // The view's encoding.
  kEncoding = 1u << 5,
  // The pointer list of the run (PtrListOffset).
  kPointerList = 1u << 6,
};

// A set of Change bits.
class Changes {
 public:
  constexpr Changes() = default;
  constexpr Changes(Change change) : bits_(static_cast<unsigned>(change)) {}  // NOLINT

  constexpr bool Any(Changes of) const { return (bits_ & of.bits_) != 0; }
  constexpr bool Empty() const { return bits_ == 0; }
  constexpr Changes operator|(Changes other) const { return Changes(bits_ | other.bits_); }
  constexpr Changes& operator|=(Changes other) {
    bits_ |= other.bits_;
    return *this;
  }
  constexpr bool operator==(const Changes&) const = default;

 private:
  constexpr explicit Changes(unsigned bits) : bits_(bits) {}
  unsigned bits_ = 0;
};

constexpr Changes operator|(Change a, Change b) { return Changes(a) | Changes(b); }

// Whether there is work the files do not hold: a loaded image with changes
// (RomModified) or text changed since it was filled or saved: what the
// recovery copy keeps, and what the page asks about before it is left. An
// image whose buffers are gone has nothing left to save.
bool HasUnsavedWork(const RomImage& rom, const TextViewState& view);

// The working set of one run of the program, for every frontend (the
// window, the page, the companion): the image, the table and its encoding
// index, the pointer list of the run, and the text view's file, changed
// mark and encoding. The view's text itself is the frontend's (its editor
// holds it); a command that replaces it is told to the Session (Note).
//
// Commands run through Run: the Session compares its working set with what
// it last announced and tells each listener what changed, so that a command
// cannot forget to say it and a panel recomputes only what depends on it (a
// Save ROM file changes kImageFile alone, and no room or progress is
// measured again). A change made outside a command is announced with the
// next command's.
class Session {
 public:
  using Listener = std::function<void(Changes)>;

  Session();
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  // The working set. Commands change these directly, inside Run.
  ::h4::RomImage RomImage;
  ::h4::CharTable CharTable;
  // The pointer list offset a script declared last; kept for the whole run.
  std::optional<std::int32_t> PtrListOffset;
  // Whether the view's text changed since it was filled or saved, and the
  // file it was last opened from or saved to.
  TextViewState TextView;
  // How the text view shows the script's bytes.
  TextEncoding ViewEncoding = TextEncoding::kLatin1;
  // The open translation project (NAME.h4project), if any: with one, the
  // image's original (RomBuffers::Original) is the project's base, and
  // RomPath is its output.
  std::optional<::h4::Project> Project;

  // The terms of the open project's glossary (its `glossary` file, read when
  // first asked for and again when the project names another); nullptr
  // without a project, a glossary, or when the file cannot be read as one
  // (`GlossaryError` then says why).
  const std::vector<GlossaryTerm>* Glossary();
  const std::string& GlossaryError() const { return glossaryError_; }

  bool HasUnsavedWork() const { return ::h4::HasUnsavedWork(RomImage, TextView); }

  // Whether a table is loaded (TablePath not empty).
  bool TableLoaded() const { return !CharTable.TablePath.empty(); }
  // The encoding index of the loaded table, built once per table (again only
  // when the table changed); nullptr without a table. The index stays where
  // it is until another table replaces it, so that a pointer to it taken
  // before the table went is never left dangling.
  const EncodeIndex* Index();

  // Runs `command`, then announces what changed to every listener and
  // returns it. An exception escaping the command is passed on after the
  // changes it made were announced. A Run inside a Run announces nothing
  // and returns no change: the outer one announces all at its end.
  Changes Run(const std::function<void()>& command);

  // Whether a command is running (inside Run).
  bool Running() const { return depth_ > 0; }

  // Adds `changes` the Session cannot see itself (a replaced view text) to
  // the running command's; outside a command, announces them at once.
  void Note(Changes changes);

  // `listener` is told every announcement from now on, in the order the
  // listeners were added. Returns its number for Unlisten.
  int Listen(Listener listener);
  void Unlisten(int number);

 private:
  // The working set as last announced.
  struct Snapshot {
    // Which load the bytes as loaded come from (LoadedBytes), so that a load
    // of the same bytes again counts, and the image's bytes when it has no
    // record of its load (else its LoadedBytes tells what was written since
    // it was seen, and this stays empty).
    std::vector<std::uint8_t> bytes;
    std::uint64_t record = 0;
    bool loaded = false;
    std::string romPath;
    bool romModified = false;
    // Whether a file on disk stands behind the image (its DiskStamp).
    bool onDisk = false;
    ::h4::CharTable table;
    std::optional<std::int32_t> ptrList;
    TextViewState view;
    TextEncoding encoding = TextEncoding::kLatin1;
  };
  // What changed since seen_; seen_ becomes the working set as it stands.
  Changes SinceSeen();
  void Announce(Changes changes);

  Snapshot seen_;
  // The table the index was built from.
  ::h4::CharTable indexed_;
  std::optional<EncodeIndex> index_;
  int depth_ = 0;
  // The glossary read, and the file it was read from.
  std::string glossaryPath_;
  std::optional<std::vector<GlossaryTerm>> glossary_;
  std::string glossaryError_;
  Changes noted_;
  struct Entry {
    int number;
    Listener listener;
  };
  std::vector<Entry> listeners_;
  int nextNumber_ = 0;
};

}  // namespace h4
