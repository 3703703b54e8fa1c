/*
 * Lists the view's strings in a dock panel with a text filter, a status filter, sorting and a note
 * field. Recompute is the centre: the filters, the header, a new glossary and the workbench's
 * trials lead to it. It reads the view's text afresh, builds the entries and hands them to the
 * model, which keeps them with the order of the rows to show. Choosing a row moves the text cursor
 * to that string and loads its note, and KeepNote writes the edited note back into the text.
 * chosen_ ties the note field to a string by number, not by row.
 */
#include "ui/strings_panel.h"

#include <QAction>
#include <QComboBox>
#include <QDockWidget>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTableView>
#include <QTextBlock>
#include <QVBoxLayout>
#include <QWidget>

#include "rom/rom_image.h"
#include "translation/script_strings.h"
#include "ui/main_window.h"
#include "ui/text_view_bytes.h"
#include "ui/workbench.h"

namespace h4 {

namespace {

// A column's number is its place here. kColumns, the cases of StringsModel::data and the widths in
// Build follow the same order, so a column added or moved must change in all of them.
constexpr const char* kHeads[] = {"#", "Id", "Original", "Translation", "Bytes", "Room", "Status"};
constexpr StringsColumn kColumns[] = {StringsColumn::kNumber,   StringsColumn::kId,
                                      StringsColumn::kOriginal, StringsColumn::kTranslation,
                                      StringsColumn::kBytes,    StringsColumn::kRoom,
                                      StringsColumn::kStatus};
// The status filter's entries after "All statuses", in StringStatus order.
constexpr StringStatus kStatuses[] = {
    StringStatus::kNotTranslated, StringStatus::kTranslated, StringStatus::kMarkedDone,
    StringStatus::kDoesNotFit,    StringStatus::kGlossary,   StringStatus::kNothingToTranslate};

// Puts a text on one line for a table row or the note field: a line feed between "a" and "b" shows
// as "a / b". KeepNote turns the mark back into a line feed.
QString OneLine(const std::string& text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()))
      .replace(QLatin1Char('\n'), QStringLiteral(" / "));
}

// The lines of `bytes`, each without its line feed.
std::vector<std::string_view> Lines(std::string_view bytes) {
  // The views point into `bytes`, which must outlive them. What follows the last feed counts as a
  // line even when empty, so "a", feed, "b", feed gives three lines, and empty input gives one.
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  for (std::size_t at = bytes.find('\n'); at != std::string_view::npos;
       at = bytes.find('\n', start)) {
    lines.push_back(bytes.substr(start, at - start));
    start = at + 1;
  }
  lines.push_back(bytes.substr(start));
  return lines;
}

}  // namespace

// shown_ holds indexes into entries_, so it is worked out after the move, and both change between
// the two reset calls. The reset also drops the view's selection.
void StringsModel::Show(std::vector<StringsListEntry> entries, const StringsFilter& filter,
                        StringsColumn column, bool descending) {
  beginResetModel();
  entries_ = std::move(entries);
  shown_ = ShownStrings(entries_, filter, column, descending);
  endResetModel();
}

// The pointer goes into entries_ and lasts until the next Show. A row outside the shown ones, such
// as the -1 of an invalid index, gives nullptr.
const StringsListEntry* StringsModel::EntryAt(int row) const {
  if (row < 0 || static_cast<std::size_t>(row) >= shown_.size()) return nullptr;
  return &entries_[shown_[static_cast<std::size_t>(row)]];
}

int StringsModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(shown_.size());
}

int StringsModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(std::size(kHeads));
}

QVariant StringsModel::data(const QModelIndex& index, int role) const {
  const StringsListEntry* entry = EntryAt(index.row());
  if (entry == nullptr) return {};
  if (role == Qt::ToolTipRole) {
    if (!entry->problem.empty()) return QString::fromStdString(entry->problem);
    if (!entry->notes.empty()) return QString::fromUtf8(entry->notes.c_str());
    return {};
  }
  if (role == Qt::TextAlignmentRole &&
      (index.column() == 0 || index.column() == 4 || index.column() == 5)) {
    return QVariant(Qt::AlignRight | Qt::AlignVCenter);
  }
  if (role != Qt::DisplayRole) return {};
  switch (index.column()) {
    case 0:
      return entry->number;
    case 1:
      return QString::fromStdString(entry->id);
    case 2:
      return OneLine(entry->original);
    case 3:
      return OneLine(entry->translation);
    case 4:
      return static_cast<qlonglong>(entry->bytes);
    case 5:
      // A negative room leaves the cell empty; 0 is shown as a number.
      return entry->room < 0 ? QVariant() : QVariant(static_cast<qlonglong>(entry->room));
    case 6:
      return QString::fromLatin1(StatusText(entry->status).data(),
                                 static_cast<qsizetype>(StatusText(entry->status).size()));
    default:
      return {};
  }
}

QVariant StringsModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 ||
      section >= static_cast<int>(std::size(kHeads))) {
    return QAbstractTableModel::headerData(section, orientation, role);
  }
  return QString::fromLatin1(kHeads[section]);
}

StringsPanel::StringsPanel(TForm1& form, Session& session, Workbench& workbench)
    : QObject(&form),
      form_(form),
      session_(session),
      workbench_(workbench),
      panel_(new QDockWidget(QStringLiteral("Strings"), &form)),
      model_(this) {
  setObjectName(QStringLiteral("StringsPanel"));
  panel_->setObjectName(QStringLiteral("StringsList"));
  form.addDockWidget(Qt::RightDockWidgetArea, panel_);
  panel_->hide();

  QAction* toggle = panel_->toggleViewAction();
  toggle->setObjectName(QStringLiteral("StringsList1"));
  toggle->setText(QStringLiteral("&Strings list"));
  toggle->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_L));
  form.Edit1->addAction(toggle);

  connect(panel_, &QDockWidget::visibilityChanged, this, [this](bool shown) {
    if (!shown) return;
    // Build comes first, since Recompute returns while there is no table.
    Build();
    // Shown the first time, the list takes a good part of the window, so
    // that its texts can be read without dragging its edge first.
    if (!sized_ && !panel_->isFloating()) {
      sized_ = true;
      // At least two fifths of the window: in one 1000 pixels wide the panel asks for 400, unless
      // it is wider already.
      form_.resizeDocks({panel_}, {std::max(panel_->width(), form_.width() * 2 / 5)},
                        Qt::Horizontal);
    }
    Recompute();
  });
  connect(&workbench_, &Workbench::TrialMeasured, this, &StringsPanel::Recompute);
}

void StringsPanel::Build() {
  // The list's widgets are made when it is first shown: the window's start
  // does not wait for a panel few open.
  if (table_ != nullptr) return;
  filter_ = new QLineEdit;
  status_ = new QComboBox;
  table_ = new QTableView;
  note_ = new QLineEdit;
  auto* body = new QWidget(panel_);
  auto* layout = new QVBoxLayout(body);
  layout->setContentsMargins(4, 4, 4, 4);
  filter_->setObjectName(QStringLiteral("StringsFilter"));
  filter_->setPlaceholderText(QStringLiteral("Filter by text"));
  filter_->setClearButtonEnabled(true);
  status_->setObjectName(QStringLiteral("StringsStatus"));
  status_->addItem(QStringLiteral("All statuses"));
  for (const StringStatus status : kStatuses) {
    status_->addItem(QString::fromLatin1(StatusText(status).data(),
                                         static_cast<qsizetype>(StatusText(status).size())));
  }
  table_->setObjectName(QStringLiteral("StringsTable"));
  table_->setModel(&model_);
  table_->setSelectionBehavior(QAbstractItemView::SelectRows);
  table_->setSelectionMode(QAbstractItemView::SingleSelection);
  table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  table_->verticalHeader()->hide();
  table_->setWordWrap(false);
  table_->setTextElideMode(Qt::ElideMiddle);
  // One line a string, and columns sized once for their usual contents: a
  // size taken from every row on each key press would cost the time of a
  // frame with a thousand strings.
  const QFontMetrics metrics(table_->font());
  table_->verticalHeader()->setDefaultSectionSize(metrics.height() + 6);
  const int widths[] = {4, 17, 24, 24, 5, 5, 12};
  for (int column = 0; column < static_cast<int>(std::size(widths)); ++column) {
    table_->setColumnWidth(column, metrics.averageCharWidth() * widths[column] + 12);
  }
  table_->horizontalHeader()->setSectionsClickable(true);
  table_->horizontalHeader()->setSortIndicatorShown(true);
  table_->horizontalHeader()->setSortIndicator(0, Qt::AscendingOrder);
  note_->setObjectName(QStringLiteral("StringNote"));
  note_->setPlaceholderText(QStringLiteral("Note for the chosen string"));
  note_->setEnabled(false);
  layout->addWidget(filter_);
  layout->addWidget(status_);
  layout->addWidget(table_, 1);
  layout->addWidget(note_);
  panel_->setWidget(body);

  // Connected last, so that filling the status box and setting the sort mark above do not set off
  // Recompute.
  connect(filter_, &QLineEdit::textChanged, this, &StringsPanel::Recompute);
  connect(status_, &QComboBox::currentIndexChanged, this, &StringsPanel::Recompute);
  connect(table_->horizontalHeader(), &QHeaderView::sortIndicatorChanged, this,
          [this](int section, Qt::SortOrder order) {
            column_ = kColumns[std::clamp(section, 0, static_cast<int>(std::size(kColumns)) - 1)];
            descending_ = order == Qt::DescendingOrder;
            Recompute();
          });
  connect(table_, &QTableView::clicked, this, &StringsPanel::Choose);
  connect(table_, &QTableView::activated, this, &StringsPanel::Choose);
  // editingFinished comes on Return and when the field loses focus. A mouse press on another row
  // takes the focus first, so the note is kept under the old chosen_ before the click reaches
  // Choose.
  connect(note_, &QLineEdit::editingFinished, this, &StringsPanel::KeepNote);
}

void StringsPanel::SetGlossary(std::vector<GlossaryTerm> glossary) {
  glossary_ = std::move(glossary);
  Recompute();
}

void StringsPanel::Recompute() {
  // While hidden or not yet built the list is not worked out; showing the panel brings it up to
  // date.
  if (!panel_->isVisible() || table_ == nullptr) return;
  ++built_;
  StringsFilter filter;
  filter.text = filter_->text().toStdString();
  // Entry 0 is "All statuses" and sets no status filter, so entry 1 stands for kStatuses[0], entry
  // 2 for kStatuses[1] and so on.
  if (status_->currentIndex() > 0) filter.statuses.insert(kStatuses[status_->currentIndex() - 1]);

  const EncodeIndex* index = session_.Index();
  const TextViewBytes bytes =
      BytesFromViewText(form_.vmText->document()->toRawText(), session_.ViewEncoding);
  if (index == nullptr || !IsRomLoaded(session_.RomImage) || !bytes) {
    // Without a table, an image or text that converts to bytes no strings can be read, so the list
    // is emptied and not left out of date.
    model_.Show({}, filter, column_, descending_);
    return;
  }
  // The strings count from the image as it was loaded, before any insertion,
  // read where it is kept: no copy of the image at each pause in typing.
  const bool utf8 = session_.ViewEncoding == TextEncoding::kUtf8;
  const std::vector<ScriptString> strings =
      ReadLoadedScriptStrings(session_.RomImage, *index, *bytes);

  const ViewTrial& trial = workbench_.Trial();
  std::vector<std::int64_t> fitLines;
  for (const InsertWarning& warning : trial.measure.report.warnings) {
    if (warning.kind == InsertWarningKind::kDoesNotFitTheBox) fitLines.push_back(warning.line);
  }
  // The project's glossary, or one given to the panel.
  const std::vector<GlossaryTerm>* projectGlossary = session_.Glossary();
  // A project glossary wins even when it is empty; glossary_ counts only when there is none.
  const std::vector<GlossaryFinding> findings =
      CheckGlossary(strings, projectGlossary != nullptr ? *projectGlossary : glossary_,
                    session_.CharTable, *index, utf8);
  model_.Show(
      BuildStringsList(strings, session_.CharTable, *index, utf8, trial.marks, fitLines, findings),
      filter, column_, descending_);
  // The chosen string stays chosen across the update.
  for (int row = 0; row < model_.rowCount(); ++row) {
    // Found by number, since filter and sorting may have moved its row. When the filter hides it
    // no row is selected, but chosen_ and the note field stay.
    if (model_.EntryAt(row)->number == chosen_) {
      // selectRow emits neither clicked nor activated, so Choose does not run and the text cursor
      // stays where the user is typing.
      table_->selectRow(row);
      break;
    }
  }
}

void StringsPanel::Choose(const QModelIndex& index) {
  const StringsListEntry* entry = model_.EntryAt(index.row());
  if (entry == nullptr) return;
  chosen_ = entry->number;
  note_->setEnabled(true);
  note_->setText(OneLine(entry->notes));
  // The cursor goes to the block's first text line, after its .TEXT line.
  const QTextBlock block =
      form_.vmText->document()->findBlockByNumber(static_cast<int>(entry->textLine));
  if (!block.isValid()) return;
  QTextCursor cursor(block);
  cursor.movePosition(QTextCursor::EndOfBlock);
  form_.vmText->setTextCursor(cursor);
  form_.vmText->centerCursor();
}

// Writes the note field into the text for the string numbered chosen_, where 0 means none was
// chosen. The strings are read again from the present text, as the list may be older than it.
void StringsPanel::KeepNote() {
  const EncodeIndex* index = session_.Index();
  const TextViewBytes bytes =
      BytesFromViewText(form_.vmText->document()->toRawText(), session_.ViewEncoding);
  if (chosen_ == 0 || index == nullptr || !bytes) return;
  const bool utf8 = session_.ViewEncoding == TextEncoding::kUtf8;
  // Undoes OneLine: "a / b" becomes two lines, also when the user typed the slash. Trimming drops
  // white space and line feeds at both ends.
  const std::string notes =
      note_->text().replace(QStringLiteral(" / "), QStringLiteral("\n")).trimmed().toStdString();
  const std::string noted =
      WithStringNotes(*bytes, ReadLoadedScriptStrings(session_.RomImage, *index, *bytes), chosen_,
                      notes, session_.CharTable, *index, utf8);
  // Leaving the field without a change ends here and adds no undo step.
  if (noted == *bytes) return;

  // Only the lines that differ are replaced, in one undoable edit, so the
  // rest of the view (and its undo history) stays as it is.
  const std::vector<std::string_view> before = Lines(*bytes);
  const std::vector<std::string_view> after = Lines(noted);
  // head counts the equal lines at the start, tail those at the end. With before A B C and after A
  // N B C, head is 1 and tail 2, so only N goes in, ahead of B.
  std::size_t head = 0;
  while (head < before.size() && head < after.size() && before[head] == after[head]) ++head;
  std::size_t tail = 0;
  // The limits leave out the lines head has taken, so no line counts twice: with before A A and
  // after A, head is 1 and tail stays 0.
  while (tail < before.size() - head && tail < after.size() - head &&
         before[before.size() - 1 - tail] == after[after.size() - 1 - tail]) {
    ++tail;
  }
  std::string inserted;
  for (std::size_t i = head; i < after.size() - tail; ++i) {
    std::string_view line = after[i];
    if (line.ends_with('\r')) line.remove_suffix(1);
    inserted.append(line);
    inserted += '\n';
  }
  QTextDocument& document = *form_.vmText->document();
  QTextCursor cursor(document.findBlockByNumber(static_cast<int>(head)));
  const QTextBlock last = document.findBlockByNumber(static_cast<int>(before.size() - tail));
  cursor.beginEditBlock();
  if (last.isValid()) {
    // The selection runs to the start of the first equal line of the tail and so takes in the line
    // break before it, which the feed after each inserted line puts back.
    cursor.setPosition(last.position(), QTextCursor::KeepAnchor);
  } else {
    cursor.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
  }
  cursor.insertText(ViewTextFromBytes(inserted, session_.ViewEncoding));
  cursor.endEditBlock();
}

}  // namespace h4
