#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "insert/insert_report.h"
#include "rom/rom_image.h"
#include "table/char_table.h"
#include "web/web_window.h"

namespace h4 {

// The program's state behind the page, and its commands as the page's
// controls run them. Each command is the core's own; this only hands it the
// picked files and takes back what it made. Picked files are written into the
// module's in-memory file system, under /rom/, /table/ and /editor/, so the
// core opens them by path as it opens files on a disk.
class WebSession {
 public:
  explicit WebSession(PageHooks hooks);

  // Open ROM file with the picked file `name` and its bytes. True when an
  // image is loaded afterwards.
  bool OpenRom(const std::string& name, const std::vector<std::uint8_t>& bytes);
  // Open TABLE file with the picked file. True when the table was loaded.
  bool OpenTable(const std::string& name, const std::vector<std::uint8_t>& bytes);
  // Decode Text (or Decode Text, pre-filled): the text view's new content,
  // nullopt when the command left the view alone (its Log says why).
  std::optional<std::string> Decode(bool filled);
  // Insert TEXT data to ROM with `script` (the editor's bytes) as the one
  // chosen script file. True when it got through.
  bool InsertScript(const std::string& script);

  bool RomLoaded() const;
  bool TableLoaded() const { return !table_.TablePath.empty(); }
  bool RomModified() const { return rom_.RomModified; }
  // The picked file's name, for the download of the image.
  const std::string& RomName() const { return romName_; }
  // The image as it stands; nullopt without one.
  std::optional<std::vector<std::uint8_t>> RomBytes() const;
  // An IPS patch from the image as it was loaded to the image as it stands;
  // nullopt without an image or when IPS cannot address the changes.
  std::optional<std::vector<std::uint8_t>> IpsPatch() const;
  // A BPS patch from the image as it was loaded to the image as it stands,
  // which names both by their CRC-32; nullopt without an image.
  std::optional<std::vector<std::uint8_t>> BpsPatch() const;

  // The room meter for `script`, as the window's status bar shows it ("Room:
  // 2708 of 3026 bytes left", "Room: 12 bytes over", or why there is none).
  std::string RoomText(const std::string& script);
  // Where and why `script` would fail to insert: the Log lines of its
  // failure, then "(text view):LINE:COLUMN: error: ..." as the companion
  // prints it; empty when it would get through.
  std::string FailureLocation(const std::string& script);

 private:
  // Writes a picked file into the module's file system; its full path, or
  // nullopt (after logging why) when it cannot be written.
  std::optional<std::string> PutFile(const std::string& folder, const std::string& name,
                                     const std::string& bytes);

  WebWindow window_;
  RomImage rom_;
  CharTable table_;
  std::optional<std::int32_t> PtrListOffset_;
  // The image as Open ROM file loaded it: what the IPS patch starts from.
  std::vector<std::uint8_t> loaded_;
  std::string romName_;
  const std::string StartDir_ = "/";
};

}  // namespace h4
