#include "ui/save_dialog.h"

#include <QFileInfo>
#include <QLineEdit>

namespace h4 {

SaveFileDialog::SaveFileDialog(QWidget* parent) : QFileDialog(parent) {
  setOption(QFileDialog::DontConfirmOverwrite);
}

void SaveFileDialog::SetAskBeforeReplacing(bool ask, const QString& ownFile) {
  ask_ = ask;
  ownFile_ = ownFile;
  setOption(QFileDialog::DontConfirmOverwrite, !ask);
}

void SaveFileDialog::accept() {
  if (!ask_ || ownFile_.isEmpty()) {
    QFileDialog::accept();
    return;
  }
  // The name as the dialog will answer it: the typed name, in the folder
  // shown, with the extension the dialog adds to a name without one.
  QString typed;
  if (const auto* field = findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))) {
    typed = field->text();
  }
  QFileInfo chosen(directory(), typed);
  if (!typed.isEmpty() && chosen.suffix().isEmpty() && !defaultSuffix().isEmpty()) {
    chosen = QFileInfo(chosen.absoluteFilePath() + u'.' + defaultSuffix());
  }
  const QFileInfo own(ownFile_);
  const bool isOwn =
      !typed.isEmpty() &&
      (chosen.absoluteFilePath() == own.absoluteFilePath() ||
       (chosen.exists() && own.exists() && chosen.canonicalFilePath() == own.canonicalFilePath()));
  if (!isOwn) {
    QFileDialog::accept();
    return;
  }
  setOption(QFileDialog::DontConfirmOverwrite, true);
  QFileDialog::accept();
  setOption(QFileDialog::DontConfirmOverwrite, false);
}

}  // namespace h4
