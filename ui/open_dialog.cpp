#include "ui/open_dialog.h"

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

void OpenFileDialog::accept() {
  if (fileMode() == QFileDialog::ExistingFiles) {
    const QStringList files = selectedFiles();
    bool missing = false;
    bool folder = false;
    for (const QString& file : files) {
      const QFileInfo info(file);
      folder = folder || info.isDir();
      missing = missing || !info.exists();
    }
    // A folder still opens the folder, and names that all exist go the
    // dialog's own way; otherwise the names are taken as typed.
    if (!files.isEmpty() && missing && !folder) {
      emit filesSelected(files);
      QDialog::accept();
      return;
    }
  }
  QFileDialog::accept();
}

}  // namespace h4
