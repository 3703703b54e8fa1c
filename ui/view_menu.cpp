/*
 * Builds the View menu and the text view's context menu, and applies word wrap and zoom to the
 * view. The zoom items go through SetZoom and the wrap item through SetWordWrap, which other code
 * may call as well. The steps are kept in zoom_, the wrap state in the tick of WordWrap1. The
 * context menu is built anew for each request, so its items match the view at that moment.
 */
#include "ui/view_menu.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <algorithm>

#include "ui/fonts.h"
#include "ui/main_window.h"

namespace h4 {

namespace {

QAction* AddViewItem(QMenu* menu, const char* name, const char* caption,
                     const QList<QKeySequence>& keys) {
  QAction* item = menu->addAction(QString::fromLatin1(caption));
  item->setObjectName(QString::fromLatin1(name));
  item->setShortcuts(keys);
  return item;
}

}  // namespace

ViewMenu::ViewMenu(TForm1& form) : QObject(&form), form_(form) {
  setObjectName(QStringLiteral("ViewMenu"));
  View1 = new QMenu(QStringLiteral("&View"), &form);
  View1->setObjectName(QStringLiteral("View1"));
  // The menu bar and Miscellaneous1 have to exist by now, since the latter's action marks the
  // place.
  form.MainMenu1->insertMenu(form.Miscellaneous1->menuAction(), View1);
  WordWrap1 = AddViewItem(View1, "WordWrap1", "&Word wrap", {});
  WordWrap1->setCheckable(true);
  View1->addSeparator()->setObjectName(QStringLiteral("N7"));
  // Ctrl++ is typed as Ctrl+= on most keyboards.
  ZoomIn1 =
      AddViewItem(View1, "ZoomIn1", "Zoom &in",
                  {QKeySequence(Qt::CTRL | Qt::Key_Plus), QKeySequence(Qt::CTRL | Qt::Key_Equal)});
  ZoomOut1 = AddViewItem(View1, "ZoomOut1", "Zoom &out", {QKeySequence(Qt::CTRL | Qt::Key_Minus)});
  ZoomReset1 =
      AddViewItem(View1, "ZoomReset1", "&Reset zoom", {QKeySequence(Qt::CTRL | Qt::Key_0)});

  connect(WordWrap1, &QAction::toggled, this, &ViewMenu::SetWordWrap);
  connect(ZoomIn1, &QAction::triggered, this, [this] { SetZoom(zoom_ + 1); });
  connect(ZoomOut1, &QAction::triggered, this, [this] { SetZoom(zoom_ - 1); });
  connect(ZoomReset1, &QAction::triggered, this, [this] { SetZoom(0); });

  // With this policy the view emits the signal instead of opening its standard menu.
  form.vmText->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(form.vmText, &QWidget::customContextMenuRequested, this, &ViewMenu::ShowTextMenu);
}

void ViewMenu::SetZoom(int steps) {
  // Values from outside, such as kept settings, are brought into range: 100 becomes 24.
  zoom_ = std::clamp(steps, kMinZoom, kMaxZoom);
  // Each call starts from the base font, not the view's current one, so steps do not add up: zoom
  // 2 and then 3 gives the base size plus 3.
  QFont font = TextViewFont();
  font.setPointSize(font.pointSize() + zoom_);
  form_.vmText->setFont(font);
  ZoomIn1->setEnabled(zoom_ < kMaxZoom);
  ZoomOut1->setEnabled(zoom_ > kMinZoom);
}

void ViewMenu::SetWordWrap(bool wrap) {
  // setChecked emits toggled, which calls this method again with the same value; the test then
  // fails and the recursion ends there.
  if (WordWrap1->isChecked() != wrap) WordWrap1->setChecked(wrap);
  form_.vmText->setLineWrapMode(wrap ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
}

QMenu* ViewMenu::MakeTextMenu() {
  QPlainTextEdit& view = *form_.vmText;
  auto* menu = new QMenu(&view);
  menu->setObjectName(QStringLiteral("TextMenu"));
  const bool selected = view.textCursor().hasSelection();
  const bool editable = !view.isReadOnly();
  const auto add = [menu](const char* name, const char* caption, const QKeySequence& key,
                          bool enabled, auto&& run) {
    QAction* item = menu->addAction(QString::fromLatin1(caption));
    item->setObjectName(QString::fromLatin1(name));
    // The key is said, not bound: the view itself handles it.
    item->setShortcut(key);
    item->setShortcutContext(Qt::WidgetShortcut);
    item->setEnabled(enabled);
    // The menu is the connection's context and a child of the view, so the captured reference
    // stays valid as long as an item can be triggered.
    QObject::connect(item, &QAction::triggered, menu, run);
    return item;
  };
  add("Undo1", "&Undo", QKeySequence::Undo, editable && view.document()->isUndoAvailable(),
      [&view] { view.undo(); });
  add("Redo1", "&Redo", QKeySequence::Redo, editable && view.document()->isRedoAvailable(),
      [&view] { view.redo(); });
  menu->addSeparator();
  add("Cut1", "Cu&t", QKeySequence(Qt::SHIFT | Qt::Key_Delete), editable && selected,
      [&view] { view.cut(); });
  add("Copy1", "&Copy", QKeySequence(Qt::CTRL | Qt::Key_Insert), selected,
      [&view] { view.copy(); });
  const QClipboard* clipboard = QApplication::clipboard();
  add("Paste1", "&Paste", QKeySequence(Qt::SHIFT | Qt::Key_Insert),
      editable && clipboard != nullptr && !clipboard->text().isEmpty(), [&view] { view.paste(); });
  // textCursor() returns a copy, but removing through it edits the shared document, and the view's
  // own cursor follows.
  add("Delete1", "&Delete", QKeySequence(Qt::Key_Delete), editable && selected,
      [&view] { view.textCursor().removeSelectedText(); });
  menu->addSeparator();
  add("SelectAll1", "Select &all", QKeySequence::SelectAll, !view.document()->isEmpty(),
      [&view] { view.selectAll(); });
  return menu;
}

void ViewMenu::ShowTextMenu(const QPoint& at) {
  QMenu* menu = MakeTextMenu();
  // popup() returns at once, so the menu has to delete itself; otherwise each request would leave
  // one more child on the view.
  menu->setAttribute(Qt::WA_DeleteOnClose);
  // The view reports the point in its viewport's coordinates, so the viewport does the mapping.
  menu->popup(form_.vmText->viewport()->mapToGlobal(at));
}

}  // namespace h4
