/*
 * Builds the main window and turns its menu items, drops, file watches and recovery into commands
 * on one shared Session. A handler wraps its work in RunCommand, which runs it inside the Session,
 * shows errors, moves the cursor to text that could not be encoded and updates the recent files.
 * The Session then reports what changed to SessionChanged, which passes it to the panels, the
 * watches and the recovery copy. Typing takes another path, through the document's signals. The
 * constructor's order matters: widgets and menus, then the window layer, the helpers that use it,
 * and last the signals.
 */
#include "ui/main_window.h"

#include <QAction>
#include <QActionGroup>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileDialog>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QInputDialog>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QScreen>
#include <QSplitter>
#include <QTextBlock>
#include <QTextDocument>
#include <QVBoxLayout>
#include <algorithm>
#include <exception>
#include <filesystem>
#include <tuple>
#include <utility>

#include "app/close_query.h"
#include "app/dropped_file.h"
#include "app/image_information.h"
#include "app/project.h"
#include "app/recovery_offer.h"
#include "app/save_text_data.h"
#include "app/view_commands.h"
#include "app/view_text.h"
#include "common/file_access.h"
#include "common/program.h"
#include "decode/decode_command.h"
#include "insert/insert_command.h"
#include "patch/apply_patch.h"
#include "patch/export_patch.h"
#include "rom/rom_commands.h"
#include "ui/About.h"
#include "ui/checked_open_files.h"
#include "ui/drop_handler.h"
#include "ui/elided_label.h"
#include "ui/emulator_runner.h"
#include "ui/error_box.h"
#include "ui/file_watch.h"
#include "ui/find_replace.h"
#include "ui/fonts.h"
#include "ui/open_dialog.h"
#include "ui/pictures.h"
#include "ui/preview_panel.h"
#include "ui/qt_window_layer.h"
#include "ui/recovery_keeper.h"
#include "ui/save_dialog.h"
#include "ui/script_view.h"
#include "ui/status_bar.h"
#include "ui/stream_read.h"
#include "ui/strings_exchange.h"
#include "ui/strings_panel.h"
#include "ui/text_view_bytes.h"
#include "ui/translation_tracker.h"
#include "ui/view_menu.h"
#include "ui/window_title.h"
#include "ui/workbench.h"

namespace h4 {

namespace {

// Where the window opens, and its outer size (frame included).
constexpr QPoint kOpensAt(48, 55);
constexpr QSize kOuterSize(434, 476);
// Together with the full window height this makes 476 + 89 = 565, more than the window has, so the
// splitter fits both parts to its real room.
constexpr int kLogHeight = 89;

// Returns the view it was given, so that making, setting up and storing it fit in one expression.
// Lines are not wrapped: one line of the document is one line on the screen.
QPlainTextEdit* MakeView(QPlainTextEdit* view, const char* name) {
  view->setObjectName(QString::fromLatin1(name));
  view->setLineWrapMode(QPlainTextEdit::NoWrap);
  view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // The layout's placeholder line; FormCreate clears it.
  view->setPlainText(QString::fromLatin1(name));
  return view;
}

QFileDialog* MakeDialog(QFileDialog* dialog, const char* name, QFileDialog::AcceptMode mode) {
  dialog->setObjectName(QString::fromLatin1(name));
  // Qt's own dialog everywhere, so that every setting given to it holds on
  // every desktop.
  dialog->setOption(QFileDialog::DontUseNativeDialog);
  dialog->setAcceptMode(mode);
  dialog->setModal(true);
  return dialog;
}

QMenu* AddMenu(QMenuBar* bar, const char* name, const char* caption) {
  QMenu* menu = bar->addMenu(QString::fromLatin1(caption));
  menu->setObjectName(QString::fromLatin1(name));
  return menu;
}

QAction* AddSeparator(QMenu* menu, const char* name) {
  QAction* separator = menu->addSeparator();
  separator->setObjectName(QString::fromLatin1(name));
  return separator;
}

}  // namespace

// A null window means that the commands talk to the Qt layer made here; a given one takes its
// place for them, though the Qt layer is made all the same and still gets the start directory and
// the encoding. With StartWork::kNow the constructor ends in FinishStart; otherwise that call is
// left out.
TForm1::TForm1(WindowLayer* window, QWidget* parent, StartWork work) : QMainWindow(parent) {
  setObjectName(QStringLiteral("Form1"));
  setWindowTitle(QString::fromLatin1(kProgramTitle));
  // A stream another program still writes is read to its end with its
  // progress shown, never waited for in a read.
  SetStreamCopier(&CopyStreamShowingProgress);
  setFont(WindowFont());
  move(kOpensAt);
  resize(kOuterSize);

  // The text (with the find bar under it) above the Log, the split between
  // them the user's to move.
  auto* client = new QWidget(this);
  auto* layout = new QVBoxLayout(client);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  Split1 = new QSplitter(Qt::Vertical, client);
  Split1->setObjectName(QStringLiteral("Split1"));
  Split1->setChildrenCollapsible(false);
  // A handle that takes no room of its own: Qt gives it a grab area over
  // the views' edges.
  Split1->setHandleWidth(0);
  auto* upper = new QWidget(Split1);
  auto* upperLayout = new QVBoxLayout(upper);
  upperLayout->setContentsMargins(0, 0, 0, 0);
  upperLayout->setSpacing(0);
  // The text view, and beside it the preview of the string under its cursor.
  auto* editors = new QSplitter(Qt::Horizontal, upper);
  editors->setObjectName(QStringLiteral("Editors"));
  editors->setChildrenCollapsible(false);
  vmText = MakeView(new ScriptView(editors), "vmText");
  vmText->setFont(TextViewFont());
  FindBar = new FindReplaceBar(*vmText, upper);
  // Only the editors stretch; the find bar keeps the height it asks for.
  upperLayout->addWidget(editors, 1);
  upperLayout->addWidget(FindBar, 0);
  Log = MakeView(new QPlainTextEdit(Split1), "Log");
  Log->setReadOnly(true);
  // The user can drag the Log down to one line of text and no further: with a line spacing of 13
  // and a frame of 1 the least height is 15.
  Log->setMinimumHeight(Log->fontMetrics().lineSpacing() + 2 * Log->frameWidth());
  QPalette buttonFace = Log->palette();
  buttonFace.setColor(QPalette::Base, buttonFace.color(QPalette::Button));
  Log->setPalette(buttonFace);
  // Adding the two in this order fixes their places: index 0 is the text with its find bar, index
  // 1 the Log. The stretch factors and sizes below go by index.
  Split1->addWidget(upper);
  Split1->addWidget(Log);
  // A taller or shorter window changes the text's room, not the Log's.
  Split1->setStretchFactor(0, 1);
  Split1->setStretchFactor(1, 0);
  Split1->setSizes({kOuterSize.height(), kLogHeight});
  layout->addWidget(Split1);
  setCentralWidget(client);
  setTabOrder(vmText, Log);
  // The menu's shortcuts come before the views' own keys (Ctrl+C clears the
  // Log, Ctrl+V shows or hides it, also in the text view).
  vmText->installEventFilter(this);
  Log->installEventFilter(this);

  MainMenu1 = menuBar();
  MainMenu1->setObjectName(QStringLiteral("MainMenu1"));
  File1 = AddMenu(MainMenu1, "File1", "&File");
  OpenROMfile1 = AddItem(File1, "OpenROMfile1", "&Open ROM file",
                         QKeySequence(Qt::CTRL | Qt::Key_O), &TForm1::OpenROMfile1Click);
  OpenTABLEfile1 = AddItem(File1, "OpenTABLEfile1", "Open &TABLE file",
                           QKeySequence(Qt::CTRL | Qt::Key_T), &TForm1::OpenTABLEfile1Click);
  OpenTEXTfile1 =
      AddItem(File1, "OpenTEXTfile1", "Open TE&XT file",
              QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_O), &TForm1::OpenTEXTfile1Click);
  RecentFiles1 = File1->addMenu(QStringLiteral("Recent &files"));
  RecentFiles1->setObjectName(QStringLiteral("RecentFiles1"));
  RecentFiles1->menuAction()->setObjectName(QStringLiteral("RecentFiles1"));
  ReopenLastFiles1 =
      AddItem(File1, "ReopenLastFiles1", "Reopen &last files",
              QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_R), &TForm1::ReopenLastFiles1Click);
  N1 = AddSeparator(File1, "N1");
  SaveROMfile1 = AddItem(File1, "SaveROMfile1", "&Save ROM file",
                         QKeySequence(Qt::CTRL | Qt::Key_S), &TForm1::SaveROMfile1Click);
  N2 = AddSeparator(File1, "N2");
  Exitprogram1 = AddItem(File1, "Exitprogram1", "E&xit program", QKeySequence(Qt::ALT | Qt::Key_X),
                         &TForm1::Exitprogram1Click);
  Edit1 = AddMenu(MainMenu1, "Edit1", "&Project");
  DecodeText1 = AddItem(Edit1, "DecodeText1", "D&ecode Text", QKeySequence(Qt::CTRL | Qt::Key_E),
                        &TForm1::DecodeText1Click);
  DecodeTextprefilled1 =
      AddItem(Edit1, "DecodeTextprefilled1", "Decode Text, &pre-filled",
              QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_E), &TForm1::DecodeTextprefilled1Click);
  N3 = AddSeparator(Edit1, "N3");
  DumpTEXTdatatoafile1 =
      AddItem(Edit1, "DumpTEXTdatatoafile1", "Save TEXT &DATA to a file",
              QKeySequence(Qt::CTRL | Qt::Key_D), &TForm1::DumpTEXTdatatoafile1Click);
  InsertTEXTdatatoROM1 =
      AddItem(Edit1, "InsertTEXTdatatoROM1", "&Insert TEXT data to ROM",
              QKeySequence(Qt::CTRL | Qt::Key_I), &TForm1::InsertTEXTdatatoROM1Click);
  InserttheviewsText1 =
      AddItem(Edit1, "InserttheviewsText1", "Insert the &view's text",
              QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_I), &TForm1::InserttheviewsText1Click);
  Search1 = AddMenu(MainMenu1, "Search1", "&Search");
  Miscellaneous1 = AddMenu(MainMenu1, "Miscellaneous1", "&Miscellaneous");
  ClearLog1 = AddItem(Miscellaneous1, "ClearLog1", "&Clear Log", QKeySequence(Qt::CTRL | Qt::Key_C),
                      &TForm1::ClearLog1Click);
  ViewLog1 = AddItem(Miscellaneous1, "ViewLog1", "&View data Log",
                     QKeySequence(Qt::CTRL | Qt::Key_V), &TForm1::ViewLog1Click);
  // The toolkit inverts the check mark when the item is chosen.
  ViewLog1->setCheckable(true);
  ViewLog1->setChecked(true);
  Help1 = AddMenu(MainMenu1, "Help1", "&Help");
  ImageInformation1 = AddItem(Help1, "ImageInformation1", "&Image information...", QKeySequence(),
                              &TForm1::ImageInformation1Click);
  About1 = AddItem(Help1, "About1", "About...", QKeySequence(), &TForm1::About1Click);

  // Needs File1, N2, Search1 and Miscellaneous1, which the lines above have made: it inserts into
  // the first before N2 and appends to the others.
  BuildEditorItems();
  viewMenu_ = new ViewMenu(*this);

  // The layer gets functions instead of dialogs, so that neither file dialog is made until one is
  // asked for.
  qtWindow_ = std::make_unique<QtWindowLayer>(
      *this, *vmText, *Log, [this]() -> QFileDialog& { return OpenDialog(); },
      [this]() -> QFileDialog& { return SaveDialog(); });
  // Set before the helpers below, as most of them take *window_ when they are made. workbench_ in
  // turn comes before the strings and preview panels, which are handed it.
  window_ = window != nullptr ? window : qtWindow_.get();
  workbench_ = new Workbench(*this, session_, *window_);
  tracker_ = new TranslationTracker(*this, session_);
  strings_ = new StringsPanel(*this, session_, *workbench_);
  exchange_ = new StringsExchange(*this, session_, *window_);
  emulator_ = new EmulatorRunner(*this, *window_);
  preview_ = new PreviewPanel(*this, session_, *window_, *workbench_, editors);
  // Comes after vmText, so that the text is index 0 and the preview index 1 for the stretch
  // factors.
  editors->addWidget(preview_);
  editors->setStretchFactor(0, 3);
  editors->setStretchFactor(1, 2);
  recovery_ = new RecoveryKeeper(*this, session_, *window_, DefaultRecoveryPlace());
  // Takes two functions: the first loads the file again, the second marks the view as changed. The
  // second sets the mark on the document, from where modificationChanged carries it to the session
  // and the title.
  fileWatch_ = new ViewFileWatch(
      this, session_, *window_,
      [this] {
        // The user chose the file over the view's changes.
        const std::string path = session_.TextView.TextPath;
        // Cleared first, so that the open command finds a view without unsaved changes. The path
        // above is a copy, so the command does not read it out of the very state it is given to
        // change.
        session_.TextView.TextModified = false;
        OpenFileOfKind(FileKind::kText, path);
      },
      [this] { vmText->document()->setModified(true); });
  imageWatch_ = new ImageFileWatch(this, session_, *window_, [this] {
    // The user chose the file over the image's changes.
    const std::string path = session_.RomImage.RomPath;
    // As for the text: the image counts as unchanged before the open command looks at it.
    session_.RomImage.RomModified = false;
    OpenFileOfKind(FileKind::kRom, path);
  });
  session_.Listen([this](Changes changes) { SessionChanged(changes); });
  // A command that replaces the view's text says so through the view; the
  // user's typing is no command (the panels wait for a pause in it).
  connect(vmText->document(), &QTextDocument::contentsChanged, this, [this] {
    if (session_.Running()) session_.Note(Change::kViewText);
  });

  // Runs before the modificationChanged and recovery links below are made, so that emptying the
  // views is not taken for an edit.
  FormCreate();
  // The document's own modified state follows edits (typing, pasting,
  // replacing, undo back to the saved text), never the script's colouring,
  // which changes formats only.
  connect(vmText->document(), &QTextDocument::modificationChanged, this, [this](bool modified) {
    session_.TextView.TextModified = modified;
    ShowTextState();
  });
  // Typing is no command and does not reach SessionChanged; this link is how the recovery copy
  // hears of it.
  connect(vmText->document(), &QTextDocument::contentsChanged, recovery_,
          &RecoveryKeeper::WorkChanged);
  RebuildRecentMenu();
  RebuildRecentProjectsMenu();
  ShowTextState();
  if (work == StartWork::kNow) FinishStart();
}

// Defined here, where QtWindowLayer is a complete type, as the owning pointer needs to delete it.
TForm1::~TForm1() = default;

// The exchange sets the mark and tests it in one step, so a second call does nothing, whether the
// first came from the constructor or from outside.
void TForm1::FinishStart() {
  if (std::exchange(startWorkDone_, true)) return;
  setWindowIcon(ProgramIconSet());
  emulator_->RemoveLeftCopies();
}

void TForm1::SetAboutBox(TAboutBox* box) { aboutBox_ = box; }

// Gives the same dialog at every call, so what was set on it stays. The window is its parent and
// deletes it.
QFileDialog& TForm1::OpenDialog() {
  // Made when first shown: a dialog reads its folder as it is made.
  if (FOpen1 == nullptr) {
    FOpen1 = MakeDialog(new OpenFileDialog(this), "FOpen1", QFileDialog::AcceptOpen);
  }
  return *FOpen1;
}

QFileDialog& TForm1::SaveDialog() {
  if (FSave1 == nullptr) {
    FSave1 = MakeDialog(new SaveFileDialog(this), "FSave1", QFileDialog::AcceptSave);
    // A save may name a file that does not exist yet, which the mode for existing files would
    // refuse.
    FSave1->setFileMode(QFileDialog::AnyFile);
  }
  return *FSave1;
}

WindowLayer& TForm1::QtWindow() { return *qtWindow_; }

// Makes an item, hangs it at the end of the menu and enters it in menuItems_, the list eventFilter
// searches to put the menu's shortcuts before the views' keys. The window owns the action, not the
// menu. An empty shortcut is allowed and matches no key.
QAction* TForm1::AddItem(QMenu* menu, const char* name, const char* caption,
                         const QKeySequence& shortcut, void (TForm1::*handler)()) {
  auto* item = new QAction(QString::fromLatin1(caption), this);
  item->setObjectName(QString::fromLatin1(name));
  item->setShortcut(shortcut);
  menu->addAction(item);
  connect(item, &QAction::triggered, this, handler);
  menuItems_.push_back(item);
  return item;
}

// The frame around the window's commands. The files in use are noted before, the command runs
// inside the Session, and an exception ends in an error box instead of leaving the handler. It
// returns nothing, so a command hands out a result through a captured variable that already holds
// the answer for failure, as mayClose does.
template <typename Command>
void TForm1::RunCommand(Command&& command) {
  const OpenFiles before = FilesInUse();
  try {
    // The Session tells the panels what the command changed.
    session_.Run([&] {
      command();
      // A command that filled or saved the view has cleared the mark; the
      // document starts counting edits from here.
      if (!session_.TextView.TextModified) vmText->document()->setModified(false);
    });
  } catch (const std::exception& error) {
    ShowErrorBox(this, QString::fromLocal8Bit(error.what()));
  } catch (...) {
    ShowErrorBox(this, QStringLiteral("Unknown error."));
  }
  // Both steps run after a failure too: a command may have met a character it could not encode, or
  // opened a file, before it threw.
  ShowUnwritableText();
  NoteOpenedFiles(before);
}

// The first three get the whole set of changes and pick out what concerns them; the rest is called
// only for the kinds named here. A change of kEncoding alone, for example, reaches the recovery
// copy but leaves the title and both file watches as they are.
void TForm1::SessionChanged(Changes changes) {
  if (workbench_ != nullptr) workbench_->SessionChanged(changes);
  if (tracker_ != nullptr) tracker_->SessionChanged(changes);
  if (preview_ != nullptr) preview_->SessionChanged(changes);
  if (changes.Any(Change::kViewFile)) {
    ShowTextState();
    if (fileWatch_ != nullptr) fileWatch_->Follow();
  }
  if (changes.Any(Change::kImageFile | Change::kImageBytes) && imageWatch_ != nullptr) {
    imageWatch_->Follow();
  }
  // Unsaved work is the image's and the view's; a table or an encoding
  // alone only changes what the copy records with them.
  if (recovery_ != nullptr &&
      changes.Any(Change::kImageBytes | Change::kImageFile | Change::kTable | Change::kViewText |
                  Change::kViewFile | Change::kEncoding)) {
    recovery_->WorkChanged();
  }
}

void TForm1::FormCreate() {
  // Kept as text from the start, so a later change of the process's directory does not alter it.
  StartDir = std::filesystem::current_path().string();
  qtWindow_->SetStartDir(StartDir);
  Log->clear();
  vmText->clear();
  session_.TextView = TextViewState();
}

// Encodes the view's text as it stands now. The raw text is used because toPlainText would turn
// non-breaking spaces into plain ones. Though const, each call overwrites unwritable_, so the
// place ShowUnwritableText goes to is that of the last call, and a text that encodes whole clears
// an earlier one.
TextViewBytes TForm1::ViewBytes() const {
  TextViewBytes bytes = BytesFromViewText(vmText->document()->toRawText(), session_.ViewEncoding);
  unwritable_ = bytes.unwritable;
  return bytes;
}

void TForm1::ShowUnwritableText() {
  if (!unwritable_) return;
  // Taken out as it is read, so the cursor jumps once for each failure and not again after the
  // next command.
  const UnwritableText where = *std::exchange(unwritable_, std::nullopt);
  const QTextBlock block = vmText->document()->findBlockByNumber(static_cast<int>(where.line - 1));
  if (!block.isValid()) return;
  QTextCursor cursor(block);
  // length() counts the line's end mark, so length() - 1 is the place after the last character. In
  // a block at 100 with five characters (length 6), column 9 gives min(8, 5) and the cursor lands
  // at 105, not in the next line.
  cursor.setPosition(block.position() +
                     std::min(static_cast<int>(where.column - 1), block.length() - 1));
  vmText->setTextCursor(cursor);
  vmText->ensureCursorVisible();
}

// Asked by closeEvent. The command gets ViewBytes as a function, so the text is encoded only if it
// is called for.
bool TForm1::FormCloseQuery() {
  // An error escaping the query keeps the window open, with its work.
  bool mayClose = false;
  RunCommand([this, &mayClose] {
    mayClose = CloseQueryCommand(session_.RomImage, session_.CharTable, Window(), session_.TextView,
                                 [this] { return ViewBytes(); });
  });
  return mayClose;
}

void TForm1::OpenROMfile1Click() {
  RunCommand([this] { OpenRomFileCommand(session_.RomImage, Window()); });
}

void TForm1::OpenTABLEfile1Click() {
  RunCommand([this] {
    // 0 means the table was loaded; after any other result the view keeps its encoding.
    // FollowTableEncoding starts a session_.Run inside the one already going, so Run has to allow
    // nesting.
    if (LoadTableFile(session_.CharTable, Window()) == 0) FollowTableEncoding();
  });
}

void TForm1::OpenTEXTfile1Click() {
  RunCommand([this] {
    OpenTextFileCommand(session_.RomImage, session_.CharTable, Window(), session_.TextView,
                        [this] { return ViewBytes(); });
  });
}

void TForm1::SaveROMfile1Click() {
  RunCommand([this] { SaveRomFileCommand(session_.RomImage, Window()); });
}

// Goes through closeEvent like the window's own close button, so the questions about unsaved work
// are asked here too.
void TForm1::Exitprogram1Click() { close(); }

void TForm1::DecodeText1Click() {
  RunCommand([this] {
    DecodeTextIntoViewCommand(
        session_.RomImage, session_.CharTable, Window(), session_.TextView,
        [this] { return ViewBytes(); }, DecodeKind::kTemplate);
  });
}

// Differs from DecodeText1Click only in the kind of decoding.
void TForm1::DecodeTextprefilled1Click() {
  RunCommand([this] {
    DecodeTextIntoViewCommand(
        session_.RomImage, session_.CharTable, Window(), session_.TextView,
        [this] { return ViewBytes(); }, DecodeKind::kFilled);
  });
}

void TForm1::DumpTEXTdatatoafile1Click() {
  RunCommand([this] {
    // The Log says how it went; the window goes on either way.
    static_cast<void>(SaveTextDataCommand(session_.RomImage, session_.CharTable, Window(),
                                          session_.TextView, [this] { return ViewBytes(); }));
  });
}

// The wrapped window goes to the insertion alone. The question about saving uses Window() itself,
// so it does not pass through the wrapper again.
void TForm1::InsertTEXTdatatoROM1Click() {
  RunCommand([this] {
    // A chosen script the view holds with unsaved changes is saved first,
    // or inserted as it is on disk, as the user says.
    CheckedOpenFiles window(Window(), [this](const std::vector<std::string>& chosen) {
      return OfferToSaveInsertedView(
          session_.RomImage, session_.CharTable, Window(), session_.TextView,
          [this] { return ViewBytes(); }, chosen);
    });
    // The reports tell what failed, and where; the Log has the rest.
    const InsertOutcome run =
        InsertTextCommand(session_.RomImage, session_.CharTable, session_.PtrListOffset, window);
    // Not reached when the insertion throws; then RunCommand's error box is all that is shown.
    workbench_->AfterInsertion(run.reports);
  });
}

// Inserts what the view holds, saved or not, so no file is chosen and nothing has to be saved
// first. ViewBytes is called at once; a character it cannot encode is where the cursor goes after
// the command.
void TForm1::InserttheviewsText1Click() {
  RunCommand([this] {
    // The report tells what failed, and where; the Log has the rest.
    const InsertOutcome run =
        InsertViewTextCommand(session_.RomImage, session_.CharTable, session_.PtrListOffset,
                              Window(), InsertedViewName(session_.TextView), ViewBytes());
    workbench_->AfterInsertion(run.reports);
  });
}

void TForm1::ClearLog1Click() { Log->clear(); }

// The check mark has already changed when this is called, so the Log just follows it.
void TForm1::ViewLog1Click() { Log->setVisible(ViewLog1->isChecked()); }

// The box is handed in through SetAboutBox; without one the item does nothing.
void TForm1::About1Click() {
  if (aboutBox_ != nullptr) aboutBox_->exec();
}

// --- Save ROM file as, patches, search, text encoding, drag and drop --------

void TForm1::BuildEditorItems() {
  // AddItem can only append, so the File items here are made by hand and inserted before N2. Each
  // goes in right before N2 and so after the one inserted earlier: Save as, N4, the patch and
  // project items, Recent projects, then N2 and Exit.
  SaveROMfileas1 = new QAction(QStringLiteral("Save ROM file &as..."), this);
  SaveROMfileas1->setObjectName(QStringLiteral("SaveROMfileas1"));
  SaveROMfileas1->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S));
  File1->insertAction(N2, SaveROMfileas1);
  connect(SaveROMfileas1, &QAction::triggered, this, &TForm1::SaveROMfileas1Click);
  // An item made without AddItem has to be entered here itself, or eventFilter would not find its
  // shortcut and a view could take the key.
  menuItems_.push_back(SaveROMfileas1);
  N4 = File1->insertSeparator(N2);
  N4->setObjectName(QStringLiteral("N4"));
  for (auto [item, name, caption, handler] :
       {std::tuple{&ExportIPSpatch1, "ExportIPSpatch1", "Export &IPS patch...",
                   &TForm1::ExportIPSpatch1Click},
        std::tuple{&ExportBPSpatch1, "ExportBPSpatch1", "Export &BPS patch...",
                   &TForm1::ExportBPSpatch1Click},
        std::tuple{&ApplyPatch1, "ApplyPatch1", "Appl&y patch...", &TForm1::ApplyPatch1Click},
        std::tuple{&NewProject1, "NewProject1", "&New project...", &TForm1::NewProject1Click},
        std::tuple{&OpenProject1, "OpenProject1", "Open pro&ject...",
                   &TForm1::OpenProject1Click}}) {
    *item = new QAction(QString::fromLatin1(caption), this);
    (*item)->setObjectName(QString::fromLatin1(name));
    File1->insertAction(N2, *item);
    connect(*item, &QAction::triggered, this, handler);
    menuItems_.push_back(*item);
  }
  RecentProjects1 = new QMenu(QStringLiteral("Recent p&rojects"), this);
  RecentProjects1->setObjectName(QStringLiteral("RecentProjects1"));
  RecentProjects1->menuAction()->setObjectName(QStringLiteral("RecentProjects1"));
  File1->insertMenu(N2, RecentProjects1);

  Find1 = AddItem(Search1, "Find1", "&Find...", QKeySequence(Qt::CTRL | Qt::Key_F),
                  &TForm1::Find1Click);
  FindNext1 = AddItem(Search1, "FindNext1", "Find &next", QKeySequence(Qt::Key_F3),
                      &TForm1::FindNext1Click);
  Replace1 = AddItem(Search1, "Replace1", "&Replace...", QKeySequence(Qt::CTRL | Qt::Key_H),
                     &TForm1::Replace1Click);
  GoToLine1 = AddItem(Search1, "GoToLine1", "&Go to line...", QKeySequence(Qt::CTRL | Qt::Key_G),
                      &TForm1::GoToLine1Click);

  N5 = AddSeparator(Miscellaneous1, "N5");
  TextEncoding1 = Miscellaneous1->addMenu(QStringLiteral("Text &encoding"));
  TextEncoding1->setObjectName(QStringLiteral("TextEncoding1"));
  TextEncoding1->menuAction()->setObjectName(QStringLiteral("TextEncoding1"));
  Latin1Encoding1 = AddItem(TextEncoding1, "Latin1Encoding1", "&One byte per character (Latin-1)",
                            QKeySequence(), &TForm1::Latin1Encoding1Click);
  Utf8Encoding1 = AddItem(TextEncoding1, "Utf8Encoding1", "&UTF-8", QKeySequence(),
                          &TForm1::Utf8Encoding1Click);
  // The group is exclusive, so checking one encoding unchecks the other; ShowViewIn relies on this
  // and sets only one mark.
  auto* encodings = new QActionGroup(this);
  for (QAction* item : {Latin1Encoding1, Utf8Encoding1}) {
    item->setCheckable(true);
    encodings->addAction(item);
  }
  Latin1Encoding1->setChecked(true);

  // Files dropped anywhere on the window, the views included.
  setAcceptDrops(true);
  // Drags over a scrolling view are delivered to its viewport, not to the view, so the filter on
  // the view itself would miss them.
  vmText->viewport()->installEventFilter(this);
  Log->viewport()->installEventFilter(this);
}

void TForm1::SaveROMfileas1Click() {
  RunCommand([this] {
    // The paths in use go along with the image. TextPath is passed as it is, so an empty one still
    // makes an entry in scripts.
    SaveRomFileAsCommand(session_.RomImage, Window(),
                         {.rom = session_.RomImage.RomPath,
                          .table = session_.CharTable.TablePath,
                          .scripts = {session_.TextView.TextPath}});
  });
}

void TForm1::ExportIPSpatch1Click() {
  RunCommand([this] {
    ExportPatchCommand(session_.RomImage, Window(), PatchFormat::kIps,
                       {.rom = session_.RomImage.RomPath,
                        .table = session_.CharTable.TablePath,
                        .scripts = {session_.TextView.TextPath}});
  });
}

void TForm1::ExportBPSpatch1Click() {
  RunCommand([this] {
    ExportPatchCommand(session_.RomImage, Window(), PatchFormat::kBps,
                       {.rom = session_.RomImage.RomPath,
                        .table = session_.CharTable.TablePath,
                        .scripts = {session_.TextView.TextPath}});
  });
}

void TForm1::ApplyPatch1Click() {
  RunCommand([this] { ApplyPatchCommand(session_.RomImage, Window()); });
}

void TForm1::NewProject1Click() {
  RunCommand([this] { NewProjectCommand(session_, Window()); });
}

void TForm1::OpenProject1Click() {
  RunCommand([this] { OpenProjectCommand(session_, Window()); });
}

void TForm1::ImageInformation1Click() {
  RunCommand([this] { static_cast<void>(ImageInformationCommand(session_.RomImage, Window())); });
}

void TForm1::Find1Click() { FindBar->OpenFind(); }

void TForm1::FindNext1Click() { FindBar->FindNext(); }

void TForm1::Replace1Click() { FindBar->OpenReplace(); }

// The user counts lines from 1, the document from 0. With 120 lines and the cursor in block 41 the
// box starts at 42 and takes 1 to 120. Cancelling leaves ok false and the cursor where it was.
void TForm1::GoToLine1Click() {
  const int lines = vmText->document()->blockCount();
  const int current = vmText->textCursor().blockNumber() + 1;
  bool ok = false;
  const int line = QInputDialog::getInt(this, QStringLiteral("Go to line"),
                                        QStringLiteral("Line number (1 to %1):").arg(lines),
                                        current, 1, std::max(lines, 1), 1, &ok);
  if (ok) GoToLine(*vmText, line);
}

void TForm1::Latin1Encoding1Click() { SetViewEncoding(TextEncoding::kLatin1); }

void TForm1::Utf8Encoding1Click() { SetViewEncoding(TextEncoding::kUtf8); }

// Uses session_.Run rather than RunCommand because it is also called from inside commands; an
// error then passes on to the RunCommand around it.
void TForm1::SetViewEncoding(TextEncoding encoding) {
  // The room meter and the status bar follow the encoding.
  session_.Run([&] { ShowViewIn(encoding); });
}

// Has four ways to end. The encoding is the one in use: only the check mark is set. The switch
// gives nothing: the mark goes back. It gives no new text: the encoding changes and the characters
// stay. It gives a text: that replaces the view's, with cursor and modified state carried over.
void TForm1::ShowViewIn(TextEncoding encoding) {
  QAction* const itemOf[] = {Latin1Encoding1, Utf8Encoding1};
  const auto checkItemOf = [&itemOf](TextEncoding shown) {
    itemOf[shown == TextEncoding::kUtf8 ? 1 : 0]->setChecked(true);
  };
  // A click has set this mark already, but a table that brings its encoding has not. setChecked
  // does not raise triggered, so the handlers are not called again.
  checkItemOf(encoding);
  if (encoding == session_.ViewEncoding) return;
  QTextDocument* document = vmText->document();
  const QString raw = document->toRawText();
  const std::optional<EncodingSwitch> shown =
      SwitchViewEncoding(std::u16string_view(reinterpret_cast<const char16_t*>(raw.utf16()),
                                             static_cast<std::size_t>(raw.size())),
                         session_.ViewEncoding, encoding, Window());
  if (!shown) {
    // The view, its undo history and its cursor stay as they are.
    checkItemOf(session_.ViewEncoding);
    return;
  }
  // Both holders of the encoding change before the text does, so whoever hears of the new text
  // finds the new encoding with it.
  session_.ViewEncoding = encoding;
  qtWindow_->SetTextEncoding(encoding);
  if (!shown->text) return;
  // A switch is no edit by the user, so the modified state is read here and put back after the
  // replacement, whatever that did to it.
  const bool modified = document->isModified();
  const QTextCursor was = vmText->textCursor();
  // Line and column are kept instead of one position in the document, as earlier lines may come
  // out longer or shorter and would shift it.
  const int line = was.blockNumber();
  const int column = was.positionInBlock();
  ReplaceViewText(*vmText, QString::fromStdU16String(*shown->text));
  document->setModified(modified);
  QTextCursor cursor(document->findBlockByNumber(line));
  if (cursor.block().isValid()) {
    // The line may have become shorter: column 12 in a line that now has nine characters (length
    // 10) gives min(12, 9), the end of the line.
    cursor.setPosition(cursor.block().position() + std::min(column, cursor.block().length() - 1));
  }
  vmText->setTextCursor(cursor);
}

// Reads the table as it is now, so callers come here only once a table was loaded or put back.
void TForm1::FollowTableEncoding() { SetViewEncoding(ViewEncodingFor(session_.CharTable)); }

// Opens the files one after another in the order given, each in a command of its own, so one that
// fails shows its error and the next is still tried.
void TForm1::OpenDroppedFiles(const std::vector<std::string>& paths) {
  for (const std::string& path : paths) {
    // A translation project opens as Open project... opens it.
    if (QString::fromStdString(path).endsWith(QStringLiteral(".h4project"), Qt::CaseInsensitive)) {
      RunCommand([&] { static_cast<void>(OpenProject(session_, Window(), path)); });
      continue;
    }
    // Each file opens through its own command, as from the Recent files;
    // a binary file the user would not have in the view opens nothing.
    const std::optional<FileKind> kind = SortDroppedFile(Window(), path, path);
    if (kind) OpenFileOfKind(*kind, path);
  }
}

// Serves the window's own drag events and, through eventFilter, those of the two viewports. True
// means the event was dealt with, whether taken or refused; false means it carries no files and
// belongs to the usual handling, such as text dragged within the view.
bool TForm1::HandleFileDrag(QEvent* event) {
  switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
      // QDragEnterEvent derives from QDragMoveEvent, so one cast serves both cases.
      auto* drag = static_cast<QDragMoveEvent*>(event);
      if (DroppedFiles(drag->mimeData()).empty()) return false;
      // The files are only read: a copy, never a move that would let the
      // source delete its own.
      if ((drag->possibleActions() & Qt::CopyAction) == 0) {
        drag->ignore();
        return true;
      }
      drag->setDropAction(Qt::CopyAction);
      drag->accept();
      return true;
    }
    case QEvent::Drop: {
      auto* drop = static_cast<QDropEvent*>(event);
      const std::vector<std::string> paths = DroppedFiles(drop->mimeData());
      if (paths.empty()) return false;
      // Checked again, as the drop is an event of its own with its own list of possible actions.
      if ((drop->possibleActions() & Qt::CopyAction) == 0) {
        drop->ignore();
        return true;
      }
      drop->setDropAction(Qt::CopyAction);
      drop->accept();
      // Comes before the opening, which may ask questions: they then appear over the active window
      // and not behind the one dragged from.
      activateWindow();
      OpenDroppedFiles(paths);
      return true;
    }
    default:
      return false;
  }
}

void TForm1::dragEnterEvent(QDragEnterEvent* event) {
  if (!HandleFileDrag(event)) QMainWindow::dragEnterEvent(event);
}

void TForm1::dragMoveEvent(QDragMoveEvent* event) {
  if (!HandleFileDrag(event)) QMainWindow::dragMoveEvent(event);
}

void TForm1::dropEvent(QDropEvent* event) {
  if (!HandleFileDrag(event)) QMainWindow::dropEvent(event);
}

void TForm1::closeEvent(QCloseEvent* event) {
  if (FormCloseQuery()) {
    // Closed on purpose: the work was saved or dropped as the user answered.
    recovery_->Discard();
    event->accept();
  } else {
    // Also the way taken when the query failed with an error. The recovery copy is not discarded
    // here, as the work is still open.
    event->ignore();
  }
}

// The base class handles the event first, so the geometry is up to date when SettleOuterSize reads
// it. Three kinds of event lead there because the frame need not be known at the first.
bool TForm1::event(QEvent* event) {
  const bool handled = QMainWindow::event(event);
  switch (event->type()) {
    case QEvent::Show:
    case QEvent::Move:
    case QEvent::Resize:
      SettleOuterSize();
      break;
    default:
      break;
  }
  return handled;
}

void TForm1::SettleOuterSize() {
  // The outer size counts the frame, which is known only once the window
  // is framed; settle it the first time the frame shows.
  if (outerSizeSettled_ || !isVisible()) return;
  // With an inner size of 434 by 476 and an outer one of 442 by 503 the frame takes 8 by 27, and
  // the window is made 426 by 449 so that the whole is kOuterSize.
  const QSize frame = frameGeometry().size() - size();
  // Empty means that either side is 0 or less; nothing is settled then and the next event tries
  // again.
  if (frame.isEmpty()) return;
  // Set before the resize, which sends a Resize event that leads back here. It also keeps sizes
  // the user chooses later from being undone.
  outerSizeSettled_ = true;
  resize(kOuterSize - frame);
}

// Watches the two views for keys and their viewports for drags. Returning true on ShortcutOverride
// keeps the view from claiming the key: Ctrl+C in the text would copy, but it matches ClearLog1
// and clears the Log. A disabled item does not match, so its key stays with the view.
bool TForm1::eventFilter(QObject* watched, QEvent* event) {
  if ((watched == vmText->viewport() || watched == Log->viewport()) && HandleFileDrag(event)) {
    return true;
  }
  if (event->type() == QEvent::ShortcutOverride) {
    const QKeySequence pressed(static_cast<QKeyEvent*>(event)->keyCombination());
    for (const QAction* item : menuItems_) {
      // Left unaccepted, the key goes to the menu's shortcut.
      if (item->isEnabled() && item->shortcut() == pressed) return true;
    }
  }
  return QMainWindow::eventFilter(watched, event);
}

// --- Recovery, recent files ----------------------------------------------------

void TForm1::OfferRecovery() {
  // Filled in by the offer when the answer is to recover. After that the image and table are put
  // back, then the view, then this window's own copy is written, and only then is it decided what
  // becomes of the old one.
  RecoveryCopy copy;
  switch (OfferLeftCopy(recovery_->Store(), Window(), copy)) {
    case RecoveryOffer::kRecover:
      break;
    case RecoveryOffer::kNone:
    case RecoveryOffer::kDeleted:
    case RecoveryOffer::kKept:
      return;
  }
  // The image and the table as every frontend puts them back; the view is
  // this window's.
  bool whole = true;
  RunCommand([&] {
    const PutBack back = PutBackWork(session_, Window(), copy);
    if (back.table) FollowTableEncoding();
    whole = back.whole;
  });
  // A command of its own, so the text is put back even if the first one ended in an error.
  RunCommand([&] {
    // Comes before the text: switched afterwards, the encoding change would work on the recovered
    // text itself.
    SetViewEncoding(copy.Encoding);
    vmText->setPlainText(QString::fromStdU16String(copy.Text));
    // setPlainText leaves the document unmodified, so the mark has to follow it.
    // modificationChanged takes it on to TextModified, which RunCommand looks at when the command
    // ends.
    vmText->document()->setModified(copy.TextModified);
    const ViewBack view = PutBackView(session_, copy);
    Window().AppendLog(
        (view.changed ? "Recovered the unsaved text of " : "Recovered the text of ") + view.name +
        ".");
  });
  // The work is this window's now, under its own copy; the one it came from
  // goes once nothing of it is missing here and the new copy is on disk.
  const bool kept = recovery_->WriteNow();
  // The only case in which the old copy is deleted. If the work is whole but not written, the
  // claim is held until it is. If something is missing, the claim is released and the copy stays,
  // with or without a new one beside it.
  if (whole && kept) {
    recovery_->Store().DeleteClaimed();
    return;
  }
  if (!kept) {
    Window().AppendLog(
        "       The recovered work stays in '" + recovery_->Store().ClaimedPath() +
        (whole ? "' until this window can write its own copy." : "' for the next start."));
    if (whole) {
      recovery_->HoldClaimUntilWritten();
      return;
    }
  }
  recovery_->Store().ReleaseClaimed();
}

// Copies of the paths, to be compared before and after a command. An empty string stands for no
// file; the image's path counts only while an image is loaded.
TForm1::OpenFiles TForm1::FilesInUse() const {
  return {IsRomLoaded(session_.RomImage) ? session_.RomImage.RomPath : std::string(),
          session_.CharTable.TablePath, session_.TextView.TextPath,
          session_.Project ? session_.Project->path : std::string()};
}

// Only a path that is new and not empty is added. If the table went from a.tbl to b.tbl and the
// image stayed, b.tbl alone is entered. Opening the same file again is no change here.
void TForm1::NoteOpenedFiles(const OpenFiles& before) {
  const OpenFiles now = FilesInUse();
  bool changed = false;
  for (auto [kind, was, is] : {std::tuple{FileKind::kRom, &before.rom, &now.rom},
                               std::tuple{FileKind::kTable, &before.table, &now.table},
                               std::tuple{FileKind::kText, &before.text, &now.text}}) {
    if (is->empty() || *is == *was) continue;
    recent_.Add(kind, *is);
    changed = true;
  }
  if (changed) RebuildRecentMenu();
  if (!now.project.empty() && now.project != before.project) {
    recent_.AddProject(now.project);
    RebuildRecentProjectsMenu();
  }
}

// The result is in pixels: 960 on a screen 1920 wide, and 400 when no screen is known.
int TForm1::RecentItemRoom() const {
  // A long path is shortened in the middle, so that the menu stays well
  // within the screen; the whole path is the item's tooltip.
  const QScreen* shown = screen() != nullptr ? screen() : QGuiApplication::primaryScreen();
  return shown != nullptr ? shown->availableGeometry().width() / 2 : 400;
}

void TForm1::RebuildRecentMenu() {
  // An entry may be the one whose command runs now: it goes once that ended.
  for (QAction* old : RecentFiles1->actions()) {
    RecentFiles1->removeAction(old);
    old->deleteLater();
  }
  int n = 0;
  const int room = RecentItemRoom();
  // Measured in the menu's own font, since that is what the shortened path is drawn with.
  const QFontMetrics metrics(RecentFiles1->font());
  RecentFiles1->setToolTipsVisible(true);
  for (const RecentFile& file : recent_.List()) {
    ++n;
    const QString path = QFile::decodeName(file.path.c_str());
    const QString caption =
        QStringLiteral("&%1 %2").arg(n).arg(ElidedInTheMiddle(path, metrics, room));
    QAction* item = RecentFiles1->addAction(caption);
    item->setToolTip(path);
    item->setObjectName(QStringLiteral("RecentFile%1").arg(n));
    // The entry is captured by value: opening it can change the list in recent_ that it was read
    // from.
    connect(item, &QAction::triggered, this, [this, file] { OpenRecentFile(file); });
  }
  RecentFiles1->setEnabled(n > 0);
}

void TForm1::RebuildRecentProjectsMenu() {
  // Here too the old item may be the one just clicked, as OpenRecentProject rebuilds the menu from
  // inside its handler; so it is taken out now and deleted later.
  for (QAction* old : RecentProjects1->actions()) {
    RecentProjects1->removeAction(old);
    old->deleteLater();
  }
  int n = 0;
  const int room = RecentItemRoom();
  const QFontMetrics metrics(RecentProjects1->font());
  RecentProjects1->setToolTipsVisible(true);
  for (const std::string& project : recent_.Projects()) {
    ++n;
    const QString path = QFile::decodeName(project.c_str());
    QAction* item = RecentProjects1->addAction(
        QStringLiteral("&%1 %2").arg(n).arg(ElidedInTheMiddle(path, metrics, room)));
    item->setToolTip(path);
    item->setObjectName(QStringLiteral("RecentProject%1").arg(n));
    connect(item, &QAction::triggered, this, [this, project] { OpenRecentProject(project); });
  }
  RecentProjects1->setEnabled(n > 0);
}

void TForm1::OpenRecentProject(const std::string& path) {
  std::error_code ec;
  // With ec given, exists does not throw; a path that cannot be examined counts as not found and
  // leaves the list as well.
  if (!std::filesystem::exists(path, ec)) {
    recent_.RemoveProject(path);
    RebuildRecentProjectsMenu();
    // path refers to the copy held by the clicked item's connection. It outlives the rebuild above
    // only because old items are deleted later, not at once.
    Window().AppendLog("Error: '" + path + "' was not found; it left the recent projects.");
    return;
  }
  bool opened = false;
  RunCommand([&] { opened = OpenProject(session_, Window(), path) == 0; });
  // The same project opened again moves up all the same.
  if (opened && session_.Project) {
    // Needed because NoteOpenedFiles sees no change when the project was already the open one.
    recent_.AddProject(session_.Project->path);
    RebuildRecentProjectsMenu();
  }
}

void TForm1::OpenRecentFile(const RecentFile& file) {
  std::error_code ec;
  if (!std::filesystem::exists(file.path, ec)) {
    recent_.Remove(file);
    RebuildRecentMenu();
    // file belongs to the clicked item and is still there after the rebuild for the same reason as
    // in OpenRecentProject.
    Window().AppendLog("Error: '" + file.path + "' was not found; it left the recent files.");
    return;
  }
  OpenFileOfKind(file.kind, file.path);
}

// The one way in for recent, dropped, reopened and reloaded files whose path is already known.
// Each kind runs as a command, so errors and the recent files are handled as for the menu items.
void TForm1::OpenFileOfKind(FileKind kind, const std::string& path) {
  switch (kind) {
    case FileKind::kRom:
      RunCommand([&] { OpenRomFile(session_.RomImage, Window(), path); });
      break;
    case FileKind::kTable:
      RunCommand([&] {
        if (LoadTableFileFrom(session_.CharTable, Window(), path) == 0) FollowTableEncoding();
      });
      break;
    case FileKind::kText:
      RunCommand([&] {
        OpenTextFile(
            session_.RomImage, session_.CharTable, Window(), session_.TextView,
            [this] { return ViewBytes(); }, path);
      });
      break;
  }
}

void TForm1::ReopenLastFiles1Click() {
  struct Last {
    FileKind kind;
    const char* name;
  };
  // The table comes before the text, so the view already follows the table's encoding when the
  // text is opened. Each kind stands alone: a missing table is logged and the text is still
  // opened.
  for (const Last last : {Last{FileKind::kRom, "ROM"}, Last{FileKind::kTable, "TABLE"},
                          Last{FileKind::kText, "TEXT"}}) {
    // A copy, as opening the file changes the recent list. Unlike OpenRecentFile, a file not found
    // here stays in that list.
    const std::string path = recent_.Last(last.kind);
    std::error_code ec;
    if (path.empty()) {
      Window().AppendLog(std::string("No ") + last.name + " file was opened before.");
    } else if (!std::filesystem::exists(path, ec)) {
      Window().AppendLog(std::string("Error: The last ") + last.name + " file '" + path +
                         "' was not found.");
    } else {
      OpenFileOfKind(last.kind, path);
    }
  }
}

// Shows only what the session holds, so TextPath and TextModified have to be set before the call,
// as the modificationChanged link does.
void TForm1::ShowTextState() {
  setWindowTitle(MainWindowTitle(session_.TextView.TextPath, session_.TextView.TextModified));
  setWindowModified(session_.TextView.TextModified);
  if (workbench_ == nullptr) return;
  workbench_->StatusBar()->ShowText(session_.TextView.TextPath, session_.TextView.TextModified);
}

}  // namespace h4
