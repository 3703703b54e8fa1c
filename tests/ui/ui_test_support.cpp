/*
 * Prepares what the window tests share and reads or edits the form's text views for them.
 * OpenDemoKit runs the demo program to make a cartridge, then opens it and its table through the
 * form's own menu actions, with each dialog's answer queued just before the action that asks for
 * it. The other helpers work on the form's state directly or stand alone.
 */
#include "ui_test_support.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <QPlainTextEdit>
#include <QTest>
#include <QTextBlock>
#include <filesystem>

#include "form_window.h"
#include "rom/rom_image.h"
#include "support/cli_runner.h"
#include "support/temp_dir.h"
#include "ui/main_window.h"

namespace h4::test {

// The old folder is stored before the body changes it. If the change throws, no object exists and
// the folder is still the old one.
CurrentDir::CurrentDir(const std::string& path)
    : previous_(std::filesystem::current_path().string()) {
  std::filesystem::current_path(path);
}

CurrentDir::~CurrentDir() {
  // The overload with an error code does not throw for a folder that is gone. An exception leaving
  // a destructor would end the program.
  std::error_code ec;
  std::filesystem::current_path(previous_, ec);
}

void OpenDemoKit(TForm1& form, FormWindow& window, const TempDir& dir) {
  const std::string rom = dir.File("demo.nes");
  const CliResult made = RunProgram(dir, H4_DEMO_PATH, {rom}, dir.path());
  ASSERT_TRUE(made.started && made.exitCode == 0) << made.err;
  window.openAnswers.push_back(rom);
  form.OpenROMfile1->trigger();
  window.openAnswers.push_back(std::string(H4_EXAMPLES_DIR) + "/demo.tbl");
  form.OpenTABLEfile1->trigger();
}

std::vector<std::string> LogViewLines(const TForm1& form) {
  std::vector<std::string> lines;
  const QString text = form.Log->toPlainText();
  // Splitting an empty text would give one empty line instead of none.
  if (text.isEmpty()) return lines;
  for (const QString& line : text.split(u'\n')) lines.push_back(line.toStdString());
  return lines;
}

bool ReplaceBlockLine(QPlainTextEdit& view, const QString& from, const QString& to) {
  QTextBlock block = view.document()->firstBlock();
  // The first block has an invalid previous block with an empty text, so it never matches. A
  // comment or a later line of a string with the same text is passed over too.
  while (block.isValid() &&
         !(block.text() == from && block.previous().text() == QStringLiteral(".TEXT"))) {
    block = block.next();
  }
  if (!block.isValid()) return false;
  QTextCursor cursor(block);
  // The selection ends before the line break, so the following line stays separate.
  cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
  cursor.insertText(to);
  return true;
}

bool ShowWithTextViewFocused(TForm1& form) {
  form.show();
  form.activateWindow();
  form.raise();
  if (!QTest::qWaitForWindowActive(&form)) return false;
  form.vmText->setFocus();
  return QApplication::focusWidget() == form.vmText;
}

std::vector<std::uint8_t> RomBytes(std::size_t size, std::uint8_t seed) {
  std::vector<std::uint8_t> bytes(size);
  // The sum is cut to a byte: with seed 3 the bytes run 3, 10, 17, and index 37 gives 262, stored
  // as 6.
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>(i * 7 + seed);
  // A file shorter than the signature keeps the bare pattern, since the copy would run past its
  // end.
  if (size >= sizeof kInesSignature) {
    std::copy(std::begin(kInesSignature), std::end(kInesSignature), bytes.begin());
  }
  return bytes;
}

}  // namespace h4::test
