#pragma once

#include <QString>

class QWidget;

namespace h4 {

// The error box: a modal box with `message`, the program title as caption,
// the error icon and an OK button. Returns when the user has closed it.
void ShowErrorBox(QWidget* parent, const QString& message);

}  // namespace h4
