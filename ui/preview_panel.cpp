/*
 * Draws the script block under the text cursor as pages of pixels beside the text, and lets a
 * click on a page move the cursor back to the script. Text and cursor signals reach Follow, which
 * calls Redraw when the revision or line is new; Redraw turns the view's text into bytes, finds
 * the block, draws it through the current preview and hands the pages to the page widget. Session
 * changes and newly opened profiles go through Rebuild first, because Redraw relies on a preview
 * made from the current profile, table and image. The tile window reads the same image, and a
 * profile written there comes back through OpenProfile.
 */
#include "ui/preview_panel.h"

#include <QAction>
#include <QButtonGroup>
#include <QFile>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QSettings>
#include <QSplitter>
#include <QTextBlock>
#include <QToolTip>
#include <QVBoxLayout>
#include <filesystem>

#include "app/view_text.h"
#include "common/atomic_file.h"
#include "common/file_access.h"
#include "common/reason_line.h"
#include "rom/rom_image.h"
#include "ui/main_window.h"
#include "ui/view_menu.h"
#include "ui/workbench.h"

namespace h4 {

namespace {

// Where the last profile opened is remembered, beside the last files.
constexpr char kLastProfileKey[] = "LastFiles/profile";

// How many average characters wide the hint's column is.
constexpr int kHintColumns = 20;

// Converted with fromLatin1 where it is shown, so the text must stay within Latin-1.
constexpr char kNoProfile[] =
    "No preview: a profile (.h4preview) says how the game draws its text; open one with View > "
    "Open preview profile.";

// Each colour is packed as 0xRRGGBB: 0xFC8040 gives red 0xFC, green 0x80 and blue 0x40. A page
// holds one byte per pixel, an index into this table, which is why the page's width is also passed
// as the bytes per line.
QImage PageImage(const PreviewPage& page, const PreviewProfile& profile) {
  QImage image(page.pixels.data(), page.width, page.height, page.width, QImage::Format_Indexed8);
  QList<QRgb> colours;
  for (std::uint32_t rgb : profile.colours)
    colours.append(qRgb(rgb >> 16, (rgb >> 8) & 0xFF, rgb & 0xFF));
  image.setColorTable(colours);
  // The QImage made above only borrows the page's buffer; without the copy it would point at freed
  // memory once the drawing is replaced.
  return image.copy();  // the picture keeps its own pixels
}

// The result borrows the QString's memory, so the string must outlive it. Callers keep the text in
// a named local for that reason.
std::u16string_view ViewText(const QString& text) {
  return {reinterpret_cast<const char16_t*>(text.utf16()), static_cast<std::size_t>(text.size())};
}

}  // namespace

// --- The pages -----------------------------------------------------------------

PreviewPages::PreviewPages(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("PreviewPages"));
  setMouseTracking(true);
}

// Keeps its own copy of the drawing, since painting, clicks and tool tips look up warnings and
// cells long after the call. The sizes come from the profile's box: 26 columns by 6 lines at scale
// 2 make a page of 416 by 96 screen pixels.
void PreviewPages::Show(const PreviewDrawing& drawing, const PreviewProfile& profile) {
  drawing_ = drawing;
  images_.clear();
  for (const PreviewPage& page : drawing.pages) images_.push_back(PageImage(page, profile));
  columns_ = profile.columns;
  lines_ = profile.lines;
  pageWidth_ = columns_ * 8 * scale_;
  pageHeight_ = lines_ * 8 * scale_;
  updateGeometry();
  // The scroll area does not resize its widget, so the widget must take its new sizeHint itself or
  // the added pages could not be scrolled to.
  adjustSize();
  update();
}

void PreviewPages::SetScale(int scale) {
  // An unchanged scale ends here, so Show cannot leave the page size to this method and works it
  // out itself.
  if (scale == scale_) return;
  scale_ = std::max(1, scale);
  pageWidth_ = columns_ * 8 * scale_;
  pageHeight_ = lines_ * 8 * scale_;
  updateGeometry();
  adjustSize();
  update();
}

// Pages stack downwards with a gap before each: with pages 96 high, page 0 starts at y = 8 and
// page 1 at 8 + 96 + 8 = 112.
QPoint PreviewPages::PageOrigin(int page) const {
  return {kGap, kGap + page * (pageHeight_ + kGap)};
}

// Has to agree with PageOrigin: two pages of 416 by 96 need 416 + 16 = 432 across and 8 + 2 * 104
// = 216 down, the last gap included.
QSize PreviewPages::sizeHint() const {
  const int pages = static_cast<int>(images_.size());
  return {pageWidth_ + 2 * kGap, kGap + pages * (pageHeight_ + kGap)};
}

// At scale 2 a cell is 16 screen pixels wide, so x = 50 falls in column (50 - 8) / 16 = 2. A point
// in a gap or margin lies in no page's rectangle and gives the default cell, whose page is -1.
PreviewPages::Cell PreviewPages::CellAt(const QPoint& at) const {
  for (int page = 0; page < static_cast<int>(images_.size()); ++page) {
    const QPoint origin = PageOrigin(page);
    const QRect rect(origin, QSize(pageWidth_, pageHeight_));
    if (!rect.contains(at)) continue;
    return {page, (at.x() - origin.x()) / (8 * scale_), (at.y() - origin.y()) / (8 * scale_)};
  }
  return {};
}

void PreviewPages::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), palette().color(QPalette::Window));
  for (int page = 0; page < static_cast<int>(images_.size()); ++page) {
    painter.drawImage(QRect(PageOrigin(page), QSize(pageWidth_, pageHeight_)),
                      images_[static_cast<std::size_t>(page)]);
  }
  // Each warning drawn where it is: a red frame around its cell.
  painter.setPen(QPen(QColor(0xE0, 0x20, 0x20), 2));
  for (const FitWarning& warning : drawing_.warnings) {
    // A warning without a page has no cell to frame.
    if (warning.page < 0) continue;
    const QPoint origin = PageOrigin(warning.page);
    painter.drawRect(origin.x() + warning.cellColumn * 8 * scale_,
                     origin.y() + warning.cellLine * 8 * scale_, 8 * scale_, 8 * scale_);
  }
}

void PreviewPages::mousePressEvent(QMouseEvent* event) {
  const Cell cell = CellAt(event->position().toPoint());
  if (cell.page < 0) return;
  const PreviewPage& page = drawing_.pages[static_cast<std::size_t>(cell.page)];
  const int columns = page.width / 8;
  ScriptPlace place = page.cells[static_cast<std::size_t>(cell.line * columns + cell.column)];
  // A blank cell: the page's own place.
  if (place.line <= 0) place = page.start;
  emit PlaceClicked(place);
}

bool PreviewPages::event(QEvent* event) {
  if (event->type() == QEvent::ToolTip) {
    auto* help = static_cast<QHelpEvent*>(event);
    // For a tool tip, pos() is in this widget's coordinates, as CellAt expects, while globalPos()
    // below places the tip on the screen.
    const Cell cell = CellAt(help->pos());
    QStringList tips;
    for (const FitWarning& warning : drawing_.warnings) {
      // The test for page >= 0 matters: outside the pages CellAt gives page -1, which would
      // otherwise match a warning that has no page. Several warnings on one cell are shown
      // together, one per line.
      if (cell.page >= 0 && warning.page == cell.page && warning.cellColumn == cell.column &&
          warning.cellLine == cell.line) {
        tips << QStringLiteral("warning: ") + QString::fromUtf8(warning.what);
      }
    }
    if (tips.isEmpty()) {
      QToolTip::hideText();
    } else {
      QToolTip::showText(help->globalPos(), tips.join(u'\n'), this);
    }
    // Reports the event as handled, also when there was nothing to show.
    return true;
  }
  return QWidget::event(event);
}

// --- The panel -----------------------------------------------------------------

PreviewPanel::PreviewPanel(TForm1& form, Session& session, WindowLayer& window,
                           Workbench& workbench, QWidget* parent)
    : QWidget(parent),
      form_(form),
      session_(session),
      window_(window),
      workbench_(workbench),
      caption_(new QLabel(this)),
      scroll_(new QScrollArea(this)),
      pages_(new PreviewPages(scroll_)) {
  setObjectName(QStringLiteral("PreviewPanel"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(4, 4, 4, 4);
  caption_->setObjectName(QStringLiteral("PreviewCaption"));
  caption_->setWordWrap(true);
  caption_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  // The scroll area takes ownership of the pages widget here.
  scroll_->setWidget(pages_);
  scroll_->setWidgetResizable(false);
  layout->addWidget(caption_, 0);
  layout->addWidget(scroll_, 1);
  connect(pages_, &PreviewPages::PlaceClicked, this, &PreviewPanel::GoTo);
  FitRoom();

  // The View menu's last items.
  View1 = form.TheViewMenu().View1;
  View1->addSeparator()->setObjectName(QStringLiteral("N8"));
  ShowPreview1 = View1->addAction(QStringLiteral("Show &preview"));
  ShowPreview1->setObjectName(QStringLiteral("ShowPreview1"));
  ShowPreview1->setShortcut(QKeySequence(Qt::Key_F6));
  ShowPreview1->setCheckable(true);
  // Checked before the signal is connected, so this first change does not run the handler below.
  ShowPreview1->setChecked(true);
  connect(ShowPreview1, &QAction::toggled, this, [this](bool shown) {
    setVisible(shown);
    // While the panel is hidden and unchecked Redraw does nothing, so the pages may be out of date
    // when it is shown again.
    if (shown) Redraw();
  });
  OpenPreviewProfile1 = View1->addAction(QStringLiteral("Open preview pro&file..."));
  OpenPreviewProfile1->setObjectName(QStringLiteral("OpenPreviewProfile1"));
  connect(OpenPreviewProfile1, &QAction::triggered, this, &PreviewPanel::OpenPreviewProfile1Click);
  TileView1 = View1->addAction(QStringLiteral("&Tile view..."));
  TileView1->setObjectName(QStringLiteral("TileView1"));
  connect(TileView1, &QAction::triggered, this, &PreviewPanel::TileView1Click);
  // Reopen last files opens the last profile too.
  connect(form.ReopenLastFiles1, &QAction::triggered, this, [this] {
    const QString last = QSettings().value(QString::fromLatin1(kLastProfileKey)).toString();
    if (last.isEmpty()) return;
    const std::string path = QFile::encodeName(last).toStdString();
    std::error_code ec;
    // The overload with an error code does not throw; a path that cannot be examined is logged
    // like a missing one.
    if (std::filesystem::exists(path, ec)) {
      OpenProfile(path);
    } else {
      window_.AppendLog("Error: The last preview profile '" + path + "' was not found.");
    }
  });

  // A key press changes the text and moves the cursor: one drawing for both.
  connect(form.vmText, &QPlainTextEdit::textChanged, this, &PreviewPanel::Follow);
  connect(form.vmText, &QPlainTextEdit::cursorPositionChanged, this, &PreviewPanel::Follow);
  // The window may not be visible yet, but the checked action lets Redraw through, so the caption
  // is filled from the start.
  Redraw();
}

// The Workbench holds a plain pointer to preview_, so it must let go before the members are
// destroyed.
PreviewPanel::~PreviewPanel() { workbench_.SetPreview(nullptr); }

void PreviewPanel::SessionChanged(Changes changes) {
  // A project that names a profile opens it, once for each project opened.
  const std::string named = session_.Project ? session_.Project->profile : std::string();
  // The name is stored before the attempt to open it, so a profile that fails to open is not tried
  // and logged again at every later change. It also lets a profile chosen by hand stay in use
  // while the project keeps naming the same one. A project that names none leaves the current
  // profile alone.
  if (named != projectProfile_) {
    projectProfile_ = named;
    if (!named.empty() && named != profilePath_) OpenProfile(named);
  }
  // The font is read from the image, what each code draws from the table.
  if (profile_ && changes.Any(Change::kImageBytes | Change::kTable)) Rebuild();
  // Called directly rather than through Follow, because a new table or image leaves the text's
  // revision and the cursor's line as they were.
  Redraw();
}

bool PreviewPanel::OpenProfile(const std::string& path) {
  const WholeFile file = ReadWholeFile(path);
  // Both failure paths return before any member is touched, which is what keeps the previous
  // profile working.
  if (!file.Ok()) {
    window_.AppendLog("Error: Could not open preview profile '" + path + "'.");
    window_.AppendLog(ReasonLine(SystemReason(file.error)));
    return false;
  }
  PreviewProfileRead read = ReadPreviewProfile(file.bytes, path);
  if (!read.profile) {
    for (const std::string& error : read.errors) window_.AppendLog("Error: " + error);
    return false;
  }
  profile_ = std::move(read.profile);
  profilePath_ = path;
  // Needs profile_ set already, since that decides whether the pages get room.
  FitRoom();
  QSettings().setValue(QString::fromLatin1(kLastProfileKey), QFile::decodeName(path.c_str()));
  window_.AppendLog("Preview profile '" + path + "' loaded successfully!");
  // Must come before Redraw, which would otherwise draw through the preview made from the previous
  // profile.
  Rebuild();
  Redraw();
  return true;
}

void PreviewPanel::OpenPreviewProfile1Click() {
  const std::optional<std::string> path = window_.AskOpenFile(
      {"Select a preview profile to use.", "Preview profile|*.h4preview", form_.StartDir, ""});
  if (path) OpenProfile(*path);
}

// Makes a new preview from the profile, the table and the image, with an empty span when no image
// is loaded. Without a profile the preview becomes null, and the Workbench is told so.
void PreviewPanel::Rebuild() {
  std::unique_ptr<TextPreview> rebuilt;
  if (profile_) {
    rebuilt = std::make_unique<TextPreview>(*profile_, session_.CharTable,
                                            IsRomLoaded(session_.RomImage)
                                                ? ImageBytes(session_.RomImage)
                                                : std::span<const std::uint8_t>());
  }
  // The Workbench gets the new pointer before the assignment below destroys the old preview, so it
  // never holds a dangling one. Moving the unique_ptr does not change the address it was given.
  workbench_.SetPreview(rebuilt.get());
  preview_ = std::move(rebuilt);
  workbench_.RecomputeRoom();
}

QString PreviewPanel::Caption() const { return caption_->text(); }

// Typing a letter fires both connected signals: the first draws, the second finds the same
// revision and line and stops here. Moving along one line does not redraw either.
void PreviewPanel::Follow() {
  const int line = form_.vmText->textCursor().blockNumber() + 1;
  if (drawnFor_ && drawnFor_->revision == form_.vmText->document()->revision() &&
      drawnFor_->line == line) {
    return;
  }
  Redraw();
}

void PreviewPanel::Redraw() {
  // Returns before drawnFor_ is updated, so a skipped call is not taken for a finished drawing.
  if (!isVisible() && !ShowPreview1->isChecked()) return;
  ++redraws_;
  // Recorded before the exits below, so a cursor outside any block does not set off the same
  // search again until the text or line changes.
  drawnFor_ =
      DrawnFor{form_.vmText->document()->revision(), form_.vmText->textCursor().blockNumber() + 1};
  if (!profile_ || !preview_) {
    caption_->setText(QString::fromLatin1(kNoProfile));
    // The stored drawing is emptied along with hiding the pages, so Drawing() does not report
    // pages that are no longer shown.
    drawing_ = {};
    pages_->hide();
    return;
  }
  const EncodeIndex* index = session_.Index();
  // Raw text keeps no-break spaces, which toPlainText would turn into ordinary spaces and so
  // change the bytes drawn.
  const QString text = form_.vmText->document()->toRawText();
  const std::string bytes = TrialBytesOfViewText(ViewText(text), session_.ViewEncoding);
  const std::vector<PreviewBlock> blocks = ScriptBlocks(bytes);
  const int line = form_.vmText->textCursor().blockNumber() + 1;
  const PreviewBlock* block = BlockAtLine(blocks, line);
  // With both missing, the table is the one reported, since no block could be drawn without its
  // index.
  if (block == nullptr || index == nullptr) {
    caption_->setText(index == nullptr
                          ? QStringLiteral("Preview: no table loaded.")
                          : QStringLiteral("Preview: put the cursor in a .TEXT block."));
    drawing_ = {};
    pages_->hide();
    return;
  }
  drawing_ = DrawBlock(*preview_, *block, *index);
  const int pages = static_cast<int>(drawing_.pages.size());
  // Gives for example "Intro: 2 pages, 1 warning". The arg calls apply only to the literal, so a
  // "%1" inside a label stays as written.
  QString caption = QString::fromStdString(block->label.empty() ? "(no label)" : block->label) +
                    QStringLiteral(": %1 %2").arg(pages).arg(pages == 1 ? "page" : "pages");
  if (!drawing_.warnings.empty()) {
    caption += QStringLiteral(", %1 %2")
                   .arg(drawing_.warnings.size())
                   .arg(drawing_.warnings.size() == 1 ? "warning" : "warnings");
  }
  caption_->setText(caption);
  // Show comes first to bring in the new pages and box; FitScale then resizes them only if the
  // panel's width asks for another scale.
  pages_->Show(drawing_, *profile_);
  FitScale();
  pages_->show();
}

void PreviewPanel::FitRoom() {
  const bool pages = profile_.has_value();
  scroll_->setVisible(pages);
  // Without pages, a column as wide as a few words of the hint, the words
  // at its top: the text keeps the rest of the row.
  setMaximumWidth(pages ? QWIDGETSIZE_MAX : kHintColumns * fontMetrics().averageCharWidth());
  auto* split = qobject_cast<QSplitter*>(parentWidget());
  // The splitter is set only when the panel changes between hint and pages, so opening another
  // profile keeps a division the user has dragged.
  if (split == nullptr || pagesShown_ == pages) return;
  pagesShown_ = pages;
  // With pages, two fifths of the row.
  const int room = split->width();
  // The first widget gets the remainder, so rounding loses no pixel: 1001 splits into 601 and 400.
  // A width of 0 means there is no room to divide yet.
  if (pages && room > 0) split->setSizes({room - room * 2 / 5, room * 2 / 5});
}

// Whole division keeps each game pixel a full square of screen pixels. With 26 columns (208
// pixels) a viewport of 500 gives (500 - 16) / 208 = 2. One of 150 gives 0, raised to 1, and the
// scroll area covers the rest; 4 is the largest scale.
void PreviewPanel::FitScale() {
  if (!profile_) return;
  const int room = scroll_->viewport()->width() - 2 * PreviewPages::kGap;
  pages_->SetScale(std::clamp(room / (profile_->columns * 8), 1, 4));
}

void PreviewPanel::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  FitScale();
}

void PreviewPanel::GoTo(ScriptPlace place) {
  QTextBlock block = form_.vmText->document()->findBlockByNumber(static_cast<int>(place.line - 1));
  if (!block.isValid()) return;
  const QString text = block.text();
  const ViewLineBytes map = BytesOfViewLine(ViewText(text), session_.ViewEncoding);
  QTextCursor cursor(block);
  // The place's column is translated to a column of the view, which counts from 1: column 5
  // becomes offset 4. The clamp keeps the cursor on this line if the text is shorter, so offset 4
  // in a line of 3 characters becomes 3.
  cursor.setPosition(block.position() +
                     std::clamp<int>(static_cast<int>(map.ViewColumn(place.column)) - 1, 0,
                                     static_cast<int>(text.size())));
  // Moving the cursor runs Follow, so a place on another line also redraws the preview.
  form_.vmText->setTextCursor(cursor);
  form_.vmText->setFocus();
}

// Each call opens a separate window, which deletes itself when closed; the form as parent deletes
// any still open when it goes.
void PreviewPanel::TileView1Click() {
  auto* view = new TileViewDialog(*this, session_, window_, &form_);
  view->setAttribute(Qt::WA_DeleteOnClose);
  view->show();
}

// --- The tile view -------------------------------------------------------------

TileViewDialog::TileViewDialog(PreviewPanel& panel, Session& session, WindowLayer& window,
                               QWidget* parent)
    : QWidget(parent, Qt::Window),
      panel_(panel),
      session_(session),
      window_(window),
      offsetLabel_(new QLabel(this)),
      picture_(new QLabel(this)) {
  setObjectName(QStringLiteral("TileView"));
  setWindowTitle(QStringLiteral("Tile view"));
  // Starts at the font of the profile in use; without one the header's defaults stand, offset 0x10
  // and 2 bits.
  if (panel.Profile()) {
    offset_ = panel.Profile()->fontOffset;
    bits_ = panel.Profile()->fontBits;
  }
  auto* layout = new QVBoxLayout(this);
  auto* moves = new QHBoxLayout();
  struct Move {
    const char* caption;
    std::int64_t bytes;
  };
  for (const Move move : {Move{"- bank", -0x4000}, Move{"- tile", -16}, Move{"- byte", -1},
                          Move{"+ byte", 1}, Move{"+ tile", 16}, Move{"+ bank", 0x4000}}) {
    auto* button = new QPushButton(QString::fromLatin1(move.caption), this);
    // Copied for the lambda, since move is gone after this pass of the loop.
    const std::int64_t bytes = move.bytes;
    // bits_ is read at the click, so the step follows the current setting: 16 * 2 / 2 = 16 bytes
    // at 2 bits, 16 * 1 / 2 = 8 at 1 bit.
    connect(button, &QPushButton::clicked, this, [this, bytes] {
      // A tile is as long as the bits a pixel make it.
      MoveBy(bytes == 16 || bytes == -16 ? bytes * bits_ / 2 : bytes);
    });
    moves->addWidget(button);
  }
  auto* bits = new QPushButton(QStringLiteral("1 or 2 bits"), this);
  bits->setObjectName(QStringLiteral("TileBits"));
  connect(bits, &QPushButton::clicked, this, [this] { SetBits(bits_ == 2 ? 1 : 2); });
  moves->addWidget(bits);
  auto* write = new QPushButton(QStringLiteral("Write profile..."), this);
  write->setObjectName(QStringLiteral("WriteProfile"));
  connect(write, &QPushButton::clicked, this, [this] {
    const std::optional<std::string> path =
        window_.AskSaveFile({"Write a preview profile", "Preview profile|*.h4preview",
                             std::string(), "game.h4preview", "h4preview"});
    // Opened through the panel, so the preview, the remembered path and the splitter all follow. A
    // cancelled dialog or a failed write leaves the profile in use as it was.
    if (path && WriteProfile(*path)) panel_.OpenProfile(*path);
  });
  moves->addWidget(write);
  layout->addLayout(moves);
  offsetLabel_->setObjectName(QStringLiteral("TileOffset"));
  layout->addWidget(offsetLabel_);
  layout->addWidget(picture_, 1);
  Draw();
}

// Stops at the start of the file: from 0x10, a bank back gives 0, and a bank forward from there
// gives 0x4000, not 0x10.
void TileViewDialog::MoveBy(std::int64_t bytes) {
  offset_ = std::max<std::int64_t>(0, offset_ + bytes);
  Draw();
}

void TileViewDialog::SetBits(int bits) {
  bits_ = bits;
  Draw();
}

QString TileViewDialog::OffsetText() const {
  // The offset is padded to five hex digits, so 0x10 reads 0x00010; longer offsets keep all their
  // digits.
  return QStringLiteral("File offset 0x%1, %2 %3 a pixel, 16 tiles a row")
      .arg(QString::number(offset_, 16).toUpper().rightJustified(5, u'0'))
      .arg(bits_)
      .arg(bits_ == 1 ? "bit" : "bits");
}

void TileViewDialog::Draw() {
  offsetLabel_->setText(OffsetText());
  const std::span<const std::uint8_t> image = IsRomLoaded(session_.RomImage)
                                                  ? ImageBytes(session_.RomImage)
                                                  : std::span<const std::uint8_t>();
  const TileSheet sheet = DrawTileSheet(image, offset_, bits_, 16);
  // Borrows the sheet's pixels, which is enough because scaled() makes a new image before the
  // sheet goes out of scope.
  QImage picture(sheet.pixels.data(), sheet.width, sheet.height, sheet.width,
                 QImage::Format_Indexed8);
  picture.setColorTable(
      {qRgb(0, 0, 0), qRgb(0xFC, 0xFC, 0xFC), qRgb(0xA4, 0xA4, 0xA4), qRgb(0x54, 0x54, 0x54)});
  picture_->setPixmap(QPixmap::fromImage(picture.scaled(sheet.width * 3, sheet.height * 3)));
}

bool TileViewDialog::WriteProfile(const std::string& path) {
  // Works on a copy, so the other settings of the profile in use are carried into the new file
  // while that profile itself stays unchanged.
  PreviewProfile profile = panel_.Profile().value_or(PreviewProfile{});
  if (!panel_.Profile()) {
    profile.columns = 26;
    profile.lines = 6;
  }
  profile.fontOffset = offset_;
  profile.fontBits = bits_;
  const std::string text = PreviewProfileText(profile);
  const ReplaceResult saved =
      ReplaceFileContent(path, {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
  if (!saved.Ok()) {
    window_.AppendLog("Error: Could not write preview profile '" + path + "'.");
    window_.AppendLog(ReasonLine(SystemReason(saved.error)));
    return false;
  }
  window_.AppendLog("Preview profile '" + path + "' written.");
  return true;
}

}  // namespace h4
