#pragma once

#include <QStatusBar>
#include <optional>
#include <string>

#include "rom/rom_image.h"
#include "table/char_table.h"
#include "table/table_encoding.h"
#include "ui/elided_label.h"

class QLabel;

namespace h4 {

// The status bar under the Log: on its first row the room meter and the
// length of the string under the cursor, on its second the ROM and table
// file names (the ROM's marked "*" while it has unsaved changes) and the
// cursor's line and column. It only shows what it is given. File names of
// any length are shortened in the middle to the room there is: they never
// widen the window.
class TextStatusBar : public QStatusBar {
  Q_OBJECT

 public:
  explicit TextStatusBar(QWidget* parent);

  void ShowFiles(const RomImage& rom, const CharTable& table);
  // The text view's encoding: "Latin-1" (one byte per character) or "UTF-8".
  void ShowEncoding(TextEncoding encoding);
  // Both counted from 1.
  void ShowCursor(int line, int column);
  void ShowRoom(const std::string& text);
  // Puts `label` on the first row, right after the room meter.
  void ShowBesideRoom(QLabel* label);
  // nullopt when the cursor is in no string's block. A string over 255
  // bytes, more than its length byte can count, is marked.
  void ShowStringLength(std::optional<int> bytes);
  // The view's file name ("text view" for none), marked "*" while the text
  // has changes not saved to it.
  void ShowText(const std::string& path, bool modified);

  QLabel* RoomMeter;
  QLabel* StringLength;
  ElidedLabel* FileNames;
  QLabel* CursorPlace;
  QLabel* EncodingName;
  ElidedLabel* TextName;
};

}  // namespace h4
