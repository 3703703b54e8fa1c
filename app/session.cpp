#include "app/session.h"

#include <algorithm>
#include <exception>
#include <utility>

namespace h4 {

namespace {

bool SameTable(const CharTable& a, const CharTable& b) {
  return a.TablePath == b.TablePath && a.DecodeTable == b.DecodeTable &&
         a.EncodeTable == b.EncodeTable;
}

}  // namespace

bool HasUnsavedWork(const RomImage& rom, const TextViewState& view) {
  return view.TextModified || (IsRomLoaded(rom) && rom.RomModified);
}

Session::Session() = default;

const EncodeIndex* Session::Index() {
  if (!TableLoaded()) return nullptr;
  if (!index_ || !SameTable(CharTable, indexed_)) {
    indexed_ = CharTable;
    index_.emplace(CharTable);
  }
  return &*index_;
}

Changes Session::SinceSeen() {
  Changes changed;
  const std::span<const std::uint8_t> bytes = ImageBytes(RomImage);
  LoadedBytes* loaded = RomImage.Buffers ? &RomImage.Buffers->Loaded : nullptr;
  const std::uint64_t record = loaded != nullptr ? loaded->RecordNumber() : 0;
  // A recorded image tells which pages were written since it was last seen
  // (every writer keeps a page before it changes it), so that a command
  // costs what it wrote, not the image's size; the bytes of an image made
  // without a record (the companion's) are compared whole.
  const bool journaled = loaded != nullptr && loaded->Covers(bytes);
  bool imageChanged = record != seen_.record;
  if (!imageChanged) {
    imageChanged =
        journaled ? loaded->ChangedSinceSeen(bytes)
                  : !std::equal(bytes.begin(), bytes.end(), seen_.bytes.begin(), seen_.bytes.end());
  }
  if (journaled) {
    loaded->MarkSeen();
    seen_.bytes.clear();
    seen_.bytes.shrink_to_fit();
  } else if (imageChanged) {
    seen_.bytes.assign(bytes.begin(), bytes.end());
  }
  if (imageChanged) {
    seen_.record = record;
    changed |= Change::kImageBytes;
  }
  if (seen_.loaded != IsRomLoaded(RomImage) || seen_.romPath != RomImage.RomPath ||
      seen_.romModified != RomImage.RomModified || seen_.onDisk != RomImage.DiskStamp.has_value()) {
    seen_.loaded = IsRomLoaded(RomImage);
    seen_.romPath = RomImage.RomPath;
    seen_.romModified = RomImage.RomModified;
    seen_.onDisk = RomImage.DiskStamp.has_value();
    changed |= Change::kImageFile;
  }
  if (!SameTable(seen_.table, CharTable)) {
    seen_.table = CharTable;
    changed |= Change::kTable;
  }
  if (seen_.ptrList != PtrListOffset) {
    seen_.ptrList = PtrListOffset;
    changed |= Change::kPointerList;
  }
  if (seen_.view.TextModified != TextView.TextModified ||
      seen_.view.TextPath != TextView.TextPath) {
    seen_.view = TextView;
    changed |= Change::kViewFile;
  }
  if (seen_.encoding != ViewEncoding) {
    seen_.encoding = ViewEncoding;
    changed |= Change::kEncoding;
  }
  return changed;
}

Changes Session::Run(const std::function<void()>& command) {
  ++depth_;
  std::exception_ptr escaped;
  try {
    command();
  } catch (...) {
    escaped = std::current_exception();
  }
  Changes changed;
  if (--depth_ == 0) {
    // A project lasts as long as its image: another image opened, or the
    // image released, ends it.
    if (Project && OriginalOf(RomImage) == nullptr) Project.reset();
    changed = SinceSeen() | std::exchange(noted_, Changes());
    if (changed.Any(Change::kTable)) static_cast<void>(Index());
    Announce(changed);
  }
  if (escaped) std::rethrow_exception(escaped);
  return changed;
}

void Session::Note(Changes changes) {
  if (depth_ > 0) {
    noted_ |= changes;
  } else {
    Announce(changes);
  }
}

int Session::Listen(Listener listener) {
  listeners_.push_back({nextNumber_, std::move(listener)});
  return nextNumber_++;
}

void Session::Unlisten(int number) {
  std::erase_if(listeners_, [number](const Entry& entry) { return entry.number == number; });
}

void Session::Announce(Changes changes) {
  if (changes.Empty()) return;
  // A listener may add or remove listeners: tell those there were.
  const std::vector<Entry> told = listeners_;
  for (const Entry& entry : told) entry.listener(changes);
}

const std::vector<GlossaryTerm>* Session::Glossary() {
  const std::string path = Project ? Project->glossary : std::string();
  if (path.empty()) return nullptr;
  if (path != glossaryPath_) {
    glossaryPath_ = path;
    glossaryError_.clear();
    glossary_ = ReadGlossaryFile(path, glossaryError_);
  }
  return glossary_ ? &*glossary_ : nullptr;
}

}  // namespace h4
