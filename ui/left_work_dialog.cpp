/*
 * Asks what to do with each piece of left-behind work and hands the choices back as a vector. The
 * constructor makes an exclusive button group for each entry and stores it in rows_ in entry
 * order, so element i of Answers belongs to entries[i]. The button ids are the LeftWorkAnswer
 * values, so a cast turns an answer into its button and back. Answers reads the buttons
 * themselves; no other record of the choices is kept.
 */
#include "ui/left_work_dialog.h"

#include <QButtonGroup>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <algorithm>

#include "ui/qt_window_layer.h"

namespace h4 {

namespace {

constexpr int kRecover = static_cast<int>(LeftWorkAnswer::kRecover);
constexpr int kDiscard = static_cast<int>(LeftWorkAnswer::kDiscard);
constexpr int kLater = static_cast<int>(LeftWorkAnswer::kLater);

QLabel* PlainLabel(const QString& text, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  // A path is shown as it is, never read as markup.
  label->setTextFormat(Qt::PlainText);
  return label;
}

}  // namespace

LeftWorkDialog::LeftWorkDialog(const std::string& text, const std::string& caption,
                               const std::vector<LeftWorkEntry>& entries, QWidget* parent)
    : QDialog(parent) {
  setObjectName(QStringLiteral("LeftWorkDialog"));
  setWindowTitle(LogLineText(caption));
  auto* layout = new QVBoxLayout(this);
  QLabel* intro = PlainLabel(LogLineText(text), this);
  intro->setWordWrap(true);
  layout->addWidget(intro);

  auto* rows = new QWidget(this);
  auto* grid = new QGridLayout(rows);
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const int row = static_cast<int>(i);
    grid->addWidget(PlainLabel(LogLineText(entries[i].when), rows), row, 0);
    QLabel* files = PlainLabel(LogLineText(entries[i].files), rows);
    files->setWordWrap(true);
    grid->addWidget(files, row, 1);
    // The radio buttons of all rows share one parent; without a group for each row Qt would let
    // only one of them be checked in the whole list.
    auto* group = new QButtonGroup(this);
    int column = 2;
    for (const auto& [id, name] :
         {std::pair{kRecover, tr("&Recover")}, std::pair{kDiscard, tr("&Discard")},
          std::pair{kLater, tr("&Later")}}) {
      auto* button = new QRadioButton(QString(name).remove(u'&'), rows);
      button->setObjectName(QStringLiteral("LeftWork%1_%2").arg(row).arg(id));
      group->addButton(button, id);
      grid->addWidget(button, row, column++);
    }
    group->button(kLater)->setChecked(true);
    // idClicked comes from clicks, not from setChecked, so the resets below do not call this
    // again. rows_ is read at the click, so rows added later are covered too.
    connect(group, &QButtonGroup::idClicked, this, [this, group](int id) {
      if (id != kRecover) return;
      for (QButtonGroup* other : rows_) {
        if (other != group && other->checkedId() == kRecover)
          other->button(kLater)->setChecked(true);
      }
    });
    rows_.push_back(group);
  }
  auto* scroll = new QScrollArea(this);
  scroll->setWidget(rows);
  scroll->setWidgetResizable(true);
  // Every row in sight up to a dozen or so; the list scrolls past that.
  scroll->setMinimumHeight(std::min(rows->sizeHint().height() + 2 * scroll->frameWidth(), 420));
  layout->addWidget(scroll);
  setMinimumWidth(640);

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
  QPushButton* discardAll = buttons->addButton(tr("Discard all"), QDialogButtonBox::ActionRole);
  discardAll->setObjectName(QStringLiteral("DiscardAll"));
  QPushButton* laterAll = buttons->addButton(tr("Later for all"), QDialogButtonBox::ActionRole);
  laterAll->setObjectName(QStringLiteral("LaterForAll"));
  connect(discardAll, &QPushButton::clicked, this, [this] {
    SetAll(LeftWorkAnswer::kDiscard);
    accept();
  });
  connect(laterAll, &QPushButton::clicked, this, [this] {
    SetAll(LeftWorkAnswer::kLater);
    accept();
  });
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  layout->addWidget(buttons);
}

// Meant for kDiscard and kLater: kRecover would check every row, as the one-row rule above hears
// clicks only.
void LeftWorkDialog::SetAll(LeftWorkAnswer answer) {
  for (QButtonGroup* group : rows_) group->button(static_cast<int>(answer))->setChecked(true);
}

// checkedId would be -1 with nothing checked, but each group starts at Later and is exclusive, so
// the cast meets a real answer.
std::vector<LeftWorkAnswer> LeftWorkDialog::Answers() const {
  std::vector<LeftWorkAnswer> answers;
  for (const QButtonGroup* group : rows_) {
    answers.push_back(static_cast<LeftWorkAnswer>(group->checkedId()));
  }
  return answers;
}

}  // namespace h4
