/*
 * Builds the search bar and turns its fields and buttons into cursor moves and edits in the text
 * view. Each search takes a fresh raw copy of the document, hands it to the matching functions as
 * a UTF-16 view, and uses the position that comes back directly as a cursor position. The view's
 * own cursor is the shared state: a search starts from its selection's end and leaves the match
 * selected, which is what a single replacement then checks before it edits.
 */
#include "ui/find_replace.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextCursor>
#include <QTextDocument>
#include <QVBoxLayout>
#include <string_view>

#include "app/text_search.h"

namespace h4 {

namespace {

// The result points into `text` without copying, so the string must stay alive and unchanged while
// the view is used. Lengths and positions count UTF-16 units, as in Qt's cursors.
std::u16string_view View(const QString& text) {
  return {reinterpret_cast<const char16_t*>(text.utf16()), static_cast<std::size_t>(text.size())};
}

QPushButton* AddButton(QHBoxLayout* row, const char* name, const char* caption) {
  auto* button = new QPushButton(QString::fromLatin1(caption));
  button->setObjectName(QString::fromLatin1(name));
  button->setAutoDefault(false);
  row->addWidget(button);
  return button;
}

}  // namespace

FindReplaceBar::FindReplaceBar(QPlainTextEdit& view, QWidget* parent)
    : QWidget(parent), view_(view) {
  setObjectName(QStringLiteral("FindReplaceBar"));
  auto* rows = new QVBoxLayout(this);
  rows->setContentsMargins(2, 2, 2, 2);
  rows->setSpacing(2);

  auto* findRow = new QHBoxLayout;
  findRow->addWidget(new QLabel(QStringLiteral("Find:")));
  findField = new QLineEdit;
  findField->setObjectName(QStringLiteral("findField"));
  findRow->addWidget(findField, 1);
  matchCase = new QCheckBox(QStringLiteral("Match &case"));
  matchCase->setObjectName(QStringLiteral("matchCase"));
  findRow->addWidget(matchCase);
  findNextButton = AddButton(findRow, "findNextButton", "Find &next");
  closeButton = AddButton(findRow, "closeButton", "Close");
  rows->addLayout(findRow);

  replaceRow_ = new QWidget;
  auto* replaceRow = new QHBoxLayout(replaceRow_);
  replaceRow->setContentsMargins(0, 0, 0, 0);
  replaceRow->addWidget(new QLabel(QStringLiteral("Replace with:")));
  replaceField = new QLineEdit;
  replaceField->setObjectName(QStringLiteral("replaceField"));
  replaceRow->addWidget(replaceField, 1);
  replaceButton = AddButton(replaceRow, "replaceButton", "&Replace");
  replaceAllButton = AddButton(replaceRow, "replaceAllButton", "Replace &all");
  rows->addWidget(replaceRow_);

  status = new QLabel;
  status->setObjectName(QStringLiteral("status"));
  rows->addWidget(status);

  connect(findField, &QLineEdit::returnPressed, this, [this] { FindNext(); });
  connect(replaceField, &QLineEdit::returnPressed, this, [this] { ReplaceOne(); });
  connect(findNextButton, &QPushButton::clicked, this, [this] { FindNext(); });
  connect(replaceButton, &QPushButton::clicked, this, [this] { ReplaceOne(); });
  connect(replaceAllButton, &QPushButton::clicked, this, [this] { ReplaceAllMatches(); });
  connect(closeButton, &QPushButton::clicked, this, &FindReplaceBar::Close);
  hide();
}

void FindReplaceBar::OpenFind() { Open(false); }
void FindReplaceBar::OpenReplace() { Open(true); }

void FindReplaceBar::Open(bool withReplace) {
  const QString selected = view_.textCursor().selectedText();
  // selectedText() marks line breaks with U+2029, not with a newline, so a selection over several
  // lines is recognised by that character and leaves the previous search text in place.
  if (!selected.isEmpty() && !selected.contains(QChar::ParagraphSeparator)) {
    findField->setText(selected);
  }
  replaceRow_->setVisible(withReplace);
  status->clear();
  show();
  findField->setFocus();
  findField->selectAll();
}

void FindReplaceBar::Close() {
  hide();
  view_.setFocus();
}

void FindReplaceBar::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) {
    Close();
    return;
  }
  QWidget::keyPressEvent(event);
}

bool FindReplaceBar::FindNext() {
  const QString needle = findField->text();
  // Nothing to look for, as when Find next is chosen from the menu before a search: the bar opens
  // to ask for the text.
  if (needle.isEmpty()) {
    OpenFind();
    return false;
  }
  const QString text = view_.document()->toRawText();
  const QTextCursor cursor = view_.textCursor();
  // The qualified name is needed because the member of the same name hides the free function.
  // Starting at the selection's end steps past the match selected by the previous call; without a
  // selection it is the cursor itself.
  const std::optional<TextMatch> match =
      h4::FindNext(View(text), View(needle), static_cast<std::size_t>(cursor.selectionEnd()),
                   {matchCase->isChecked()});
  if (!match) {
    status->setText(QStringLiteral("Not found"));
    return false;
  }
  QTextCursor found(view_.document());
  found.setPosition(static_cast<int>(match->position));
  found.setPosition(static_cast<int>(match->position + needle.size()), QTextCursor::KeepAnchor);
  view_.setTextCursor(found);
  view_.ensureCursorVisible();
  status->setText(match->wrapped ? QStringLiteral("Wrapped around") : QString());
  return true;
}

bool FindReplaceBar::ReplaceOne() {
  const QString needle = findField->text();
  QTextCursor cursor = view_.textCursor();
  const QString text = view_.document()->toRawText();
  // MatchesAt is given only the start, so the length test rules out a longer selection that merely
  // begins with the text.
  if (cursor.hasSelection() && cursor.selectionEnd() - cursor.selectionStart() == needle.size() &&
      MatchesAt(View(text), View(needle), static_cast<std::size_t>(cursor.selectionStart()),
                {matchCase->isChecked()})) {
    cursor.insertText(replaceField->text());
    // textCursor() returned a copy, so the view must be given the moved one. It now stands after
    // the inserted text, so when "a" is replaced with "aa" the next search does not begin inside
    // the new letters.
    view_.setTextCursor(cursor);
  }
  return FindNext();
}

std::size_t FindReplaceBar::ReplaceAllMatches() {
  const QString needle = findField->text();
  const QString replacement = replaceField->text();
  const ReplaceAllResult result = ReplaceAll(View(view_.document()->toRawText()), View(needle),
                                             View(replacement), {matchCase->isChecked()});
  if (result.count > 0) {
    QTextCursor all(view_.document());
    // Inserting over a whole-document selection removes and then inserts; the edit block joins the
    // two into one undo step. A count of 0 leaves the document and its undo history untouched.
    all.beginEditBlock();
    all.select(QTextCursor::Document);
    all.insertText(
        QString::fromUtf16(result.text.data(), static_cast<qsizetype>(result.text.size())));
    all.endEditBlock();
  }
  status->setText(QStringLiteral("%1 replaced").arg(result.count));
  return result.count;
}

void GoToLine(QPlainTextEdit& view, long line) {
  const QString text = view.document()->toRawText();
  QTextCursor cursor(view.document());
  cursor.setPosition(static_cast<int>(LineStart(View(text), line)));
  view.setTextCursor(cursor);
  view.centerCursor();
  view.setFocus();
}

}  // namespace h4
