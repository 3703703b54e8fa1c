#include "ui/open_dialog.h"

#include <QAbstractItemView>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>

namespace h4 {

OpenFileDialog::OpenFileDialog(QWidget* parent) : QFileDialog(parent) {}

void OpenFileDialog::showEvent(QShowEvent* event) {
  QFileDialog::showEvent(event);
  if (watchingName_) return;
  // Connected after the dialog's own handler, so this one has the last word.
  if (auto* field = findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))) {
    watchingName_ = true;
    connect(field, &QLineEdit::textChanged, this, &OpenFileDialog::AllowTypedName);
  }
  AllowTypedName();
}

void OpenFileDialog::AllowTypedName() {
  if (fileMode() != QFileDialog::ExistingFiles) return;
  const auto* field = findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
  const auto* buttons = findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
  if (field == nullptr || buttons == nullptr) return;
  if (QPushButton* open = buttons->button(QDialogButtonBox::Open)) {
    if (!field->text().trimmed().isEmpty()) open->setEnabled(true);
  }
}

QStringList OpenFileDialog::TypedPaths() const {
  const auto* field = findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
  if (field == nullptr) return {};
  const QString text = field->text();
  QStringList names;
  if (!text.contains(u'"')) {
    if (!text.trimmed().isEmpty()) names << text;
  } else {
    // Several names are typed as "a.txt" "b.txt".
    const QStringList tokens = text.split(u'"');
    for (qsizetype i = 1; i < tokens.size(); i += 2) {
      if (!tokens[i].isEmpty()) names << tokens[i];
    }
  }
  QStringList paths;
  for (const QString& name : names) paths << QFileInfo(directory(), name).absoluteFilePath();
  return paths;
}

void OpenFileDialog::accept() {
  if (fileMode() == QFileDialog::ExistingFiles) {
    const QStringList typed = TypedPaths();
    bool missing = false;
    bool folder = false;
    for (const QString& path : typed) {
      const QFileInfo info(path);
      folder = folder || info.isDir();
      missing = missing || !info.exists();
    }
    // A folder still opens the folder, and names that all exist go the
    // dialog's own way; otherwise the names are taken as typed. The files
    // the list selected for them (those that exist) would outrank the typed
    // names, so the selection goes.
    if (missing && !folder) {
      for (const char* view : {"listView", "treeView"}) {
        auto* files = findChild<QAbstractItemView*>(QString::fromLatin1(view));
        if (files != nullptr && files->selectionModel() != nullptr) {
          files->selectionModel()->clear();
        }
      }
      emit filesSelected(selectedFiles());
      QDialog::accept();
      return;
    }
  }
  QFileDialog::accept();
}

}  // namespace h4
