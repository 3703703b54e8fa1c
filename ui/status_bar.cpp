/*
 * Lays out six labels in a grid of two rows and gives each a setter that formats the value it is
 * handed. The constructor makes the labels, so the setters can count on them being there. Nothing
 * but the labels' own text and style is kept between calls, so a caller passes the full value
 * again whenever part of it changes.
 */
#include "ui/status_bar.h"

#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>

namespace h4 {

namespace {

QLabel* MakeLabel(QWidget* parent, const char* name, Qt::Alignment alignment) {
  auto* label = new QLabel(parent);
  label->setObjectName(QString::fromLatin1(name));
  label->setAlignment(alignment | Qt::AlignVCenter);
  // Plain text keeps QLabel from showing a value that looks like markup as rich text.
  label->setTextFormat(Qt::PlainText);
  return label;
}

ElidedLabel* MakeElidedLabel(QWidget* parent, const char* name, Qt::Alignment alignment) {
  auto* label = new ElidedLabel(parent);
  label->setObjectName(QString::fromLatin1(name));
  label->setAlignment(alignment | Qt::AlignVCenter);
  return label;
}

// The last part of the path, decoded from the file system's bytes: "/roms/a.nes" gives "a.nes".
QString FileName(const std::string& path) {
  return QFileInfo(QFile::decodeName(path.c_str())).fileName();
}

}  // namespace

TextStatusBar::TextStatusBar(QWidget* parent) : QStatusBar(parent) {
  setObjectName(QStringLiteral("StatusBar"));
  setSizeGripEnabled(false);
  auto* rows = new QWidget(this);
  auto* grid = new QGridLayout(rows);
  grid->setContentsMargins(2, 0, 2, 0);
  grid->setVerticalSpacing(0);
  RoomMeter = MakeLabel(rows, "RoomMeter", Qt::AlignLeft);
  StringLength = MakeLabel(rows, "StringLength", Qt::AlignRight);
  FileNames = MakeElidedLabel(rows, "FileNames", Qt::AlignLeft);
  CursorPlace = MakeLabel(rows, "CursorPlace", Qt::AlignRight);
  EncodingName = MakeLabel(rows, "EncodingName", Qt::AlignRight);
  TextName = MakeElidedLabel(rows, "TextName", Qt::AlignRight);
  grid->addWidget(RoomMeter, 0, 0);
  grid->addWidget(StringLength, 0, 1);
  grid->addWidget(FileNames, 1, 0);
  grid->addWidget(CursorPlace, 1, 1);
  grid->addWidget(EncodingName, 1, 2);
  grid->addWidget(TextName, 0, 2);
  grid->setHorizontalSpacing(12);
  // Column 0 alone stretches, so spare width goes to the room meter and the file names.
  grid->setColumnStretch(0, 1);
  addWidget(rows, 1);
}

void TextStatusBar::ShowFiles(const RomImage& rom, const CharTable& table) {
  QString rom_name = IsRomLoaded(rom) ? FileName(rom.RomPath) : QStringLiteral("no ROM");
  // The mark needs a loaded image too, so "no ROM" never carries a star.
  if (IsRomLoaded(rom) && rom.RomModified) rom_name += u'*';
  const QString table_name =
      table.TablePath.empty() ? QStringLiteral("no table") : FileName(table.TablePath);
  FileNames->SetFullText(rom_name + QStringLiteral("  |  ") + table_name);
}

void TextStatusBar::ShowEncoding(TextEncoding encoding) {
  EncodingName->setText(encoding == TextEncoding::kUtf8 ? QStringLiteral("UTF-8")
                                                        : QStringLiteral("Latin-1"));
}

void TextStatusBar::ShowCursor(int line, int column) {
  CursorPlace->setText(QStringLiteral("Ln %1, Col %2").arg(line).arg(column));
}

void TextStatusBar::ShowRoom(const std::string& text) {
  RoomMeter->setText(QString::fromStdString(text));
}

void TextStatusBar::ShowBesideRoom(QLabel* label) {
  // The cast holds because the constructor gives the labels' parent a QGridLayout. The meter then
  // leaves its cell before the pair takes that cell.
  auto* grid = static_cast<QGridLayout*>(RoomMeter->parentWidget()->layout());
  grid->removeWidget(RoomMeter);
  auto* pair = new QHBoxLayout;
  pair->setSpacing(24);
  pair->addWidget(RoomMeter);
  label->setParent(RoomMeter->parentWidget());
  pair->addWidget(label);
  pair->addStretch(1);
  grid->addLayout(pair, 0, 0);
}

void TextStatusBar::ShowStringLength(std::optional<int> bytes) {
  // 255 is still within the limit; 256 gives "String: 256 bytes (over 255!)" in red.
  const bool over = bytes && *bytes > 255;
  QString text = bytes ? QStringLiteral("String: %1 bytes").arg(*bytes) : QString();
  if (over) text += QStringLiteral(" (over 255!)");
  StringLength->setText(text);
  // Set on each call, so the red goes again once a string is short enough or the cursor leaves it.
  StringLength->setStyleSheet(over ? QStringLiteral("color: #C00000; font-weight: bold;")
                                   : QString());
}

void TextStatusBar::ShowText(const std::string& path, bool modified) {
  QString name = path.empty() ? QStringLiteral("text view") : FileName(path);
  // A view without a file can be marked too, as "text view*".
  if (modified) name += u'*';
  TextName->SetFullText(name);
}

}  // namespace h4
