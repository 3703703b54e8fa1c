#pragma once

#include <QAbstractTableModel>
#include <QObject>
#include <vector>

#include "app/session.h"
#include "app/strings_list.h"
#include "translation/glossary.h"

class QComboBox;
class QDockWidget;
class QLineEdit;
class QTableView;

namespace h4 {

class TForm1;
class Workbench;

// The strings list's rows as a table: number, id, original, translation,
// bytes, room, status; the core sorts and filters (ShownStrings).
class StringsModel : public QAbstractTableModel {
  Q_OBJECT

 public:
  using QAbstractTableModel::QAbstractTableModel;

  // Shows `entries`, as `filter` keeps them and `column` orders them.
  void Show(std::vector<StringsListEntry> entries, const StringsFilter& filter,
            StringsColumn column, bool descending);
  const StringsListEntry* EntryAt(int row) const;
  const std::vector<StringsListEntry>& Entries() const { return entries_; }

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

 private:
  std::vector<StringsListEntry> entries_;
  std::vector<std::size_t> shown_;
};

// Project > Strings list: every string of the view's script beside the
// editor, with its id, original, translation, bytes, room and status
// (BuildStringsList), filtered by status and by text, sorted by a click on
// a column's head, and updated after each trial of the view's text (the
// idle turn after a key press). A click on a string goes to its block; the
// note field under the list keeps a note for the chosen string as a
// "; @note: " line above its block, one undoable edit of the view.
class StringsPanel : public QObject {
  Q_OBJECT

 public:
  // Over the working set of `session`, the view of `form` and the trials
  // of `workbench`; none owned.
  StringsPanel(TForm1& form, Session& session, Workbench& workbench);

  // Rebuilds the list from the view's text and the last trial, when the
  // panel is shown.
  void Recompute();
  // The glossary whose terms the list checks; empty for none.
  void SetGlossary(std::vector<GlossaryTerm> glossary);

  QDockWidget* Panel() const { return panel_; }
  // The list's parts; nullptr until it was first shown.
  QTableView* Table() const { return table_; }
  QLineEdit* FilterField() const { return filter_; }
  QComboBox* StatusChoice() const { return status_; }
  QLineEdit* NoteField() const { return note_; }
  StringsModel& Model() { return model_; }
  // How many times the list was built.
  int ListsBuilt() const { return built_; }

 private:
  void Build();
  void Choose(const QModelIndex& index);
  void KeepNote();

  TForm1& form_;
  Session& session_;
  Workbench& workbench_;
  QDockWidget* panel_;
  QLineEdit* filter_ = nullptr;
  QComboBox* status_ = nullptr;
  QTableView* table_ = nullptr;
  QLineEdit* note_ = nullptr;
  StringsModel model_;
  std::vector<GlossaryTerm> glossary_;
  StringsColumn column_ = StringsColumn::kNumber;
  bool descending_ = false;
  // The chosen string's number, for the note field.
  int chosen_ = 0;
  int built_ = 0;
  bool sized_ = false;
};

}  // namespace h4
