#pragma once

#include <QDialog>
#include <string>
#include <vector>

#include "common/window_layer.h"

class QButtonGroup;

namespace h4 {

// The list of work left behind by windows that are gone: one row for each
// piece (when it was kept, the files it belongs to) with Recover, Discard
// and Later, and buttons that answer Discard or Later for all. Recover is
// one row's at most: choosing it for one makes the row chosen before Later.
// Every row starts at Later, so OK alone, Escape or closing the list loses
// nothing.
class LeftWorkDialog : public QDialog {
  Q_OBJECT

 public:
  LeftWorkDialog(const std::string& text, const std::string& caption,
                 const std::vector<LeftWorkEntry>& entries, QWidget* parent);

  // The answers as the rows show them now.
  std::vector<LeftWorkAnswer> Answers() const;

 private:
  void SetAll(LeftWorkAnswer answer);

  std::vector<QButtonGroup*> rows_;
};

}  // namespace h4
