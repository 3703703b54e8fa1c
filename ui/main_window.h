#pragma once

#include <QMainWindow>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/session.h"
#include "app/text_view.h"
#include "common/window_layer.h"
#include "rom/rom_image.h"
#include "table/char_table.h"
#include "table/table_encoding.h"
#include "ui/recent_files.h"

class QAction;
class QFileDialog;
class QMenu;
class QMenuBar;
class QPlainTextEdit;
class QSplitter;

namespace h4 {

class TAboutBox;
class QtWindowLayer;
class Workbench;
class TranslationTracker;
class StringsPanel;
class StringsExchange;
class EmulatorRunner;
class FindReplaceBar;
class RecoveryKeeper;
class ViewMenu;
class PreviewPanel;
class ImageFileWatch;
class ViewFileWatch;

// The main window: the script's text view above the Log, the menu that runs
// every command, and the two file dialogs. It holds the Session, whose
// working set the commands share for the whole run. Each handler only hands
// the working set and the window layer to its core command, through the
// Session, which tells the window's panels what the command changed; an
// error that escapes a command ends that command and is shown in the error
// box, and the program goes on. The view's encoding (TheSession().ViewEncoding)
// is UTF-8 for a table whose texts are UTF-8, else one byte per character;
// the user may switch it.
class TForm1 : public QMainWindow {
  Q_OBJECT

 public:
  // When the window does the work of its start that its first frame does
  // not show: drawing its icon for the desktop, removing the copies of the
  // image that emulators of ended windows left in the temporary folder.
  enum class StartWork { kNow, kAfterFirstFrame };

  // `window` is where the commands reach the user; nullptr uses this
  // window's own Qt implementation. Not owned; it must outlive the window.
  // FormCreate has run when the constructor returns; so has the start's
  // work, unless `work` leaves it to FinishStart.
  explicit TForm1(WindowLayer* window = nullptr, QWidget* parent = nullptr,
                  StartWork work = StartWork::kNow);
  ~TForm1() override;

  // Does the start's work the constructor left (once; nothing when it did it).
  void FinishStart();

  // The about box that About... shows. Not owned.
  void SetAboutBox(TAboutBox* box);

  // The Qt window layer over this window's views and dialogs, the one in use
  // unless another was given to the constructor.
  WindowLayer& QtWindow();

  // The working set the commands share for the whole run.
  ::h4::Session& TheSession() { return session_; }
  const ::h4::Session& TheSession() const { return session_; }

  // The shared open dialog and the save dialog, made at their first use.
  QFileDialog& OpenDialog();
  QFileDialog& SaveDialog();
  // The current folder when the window was created: the folder every file
  // dialog opens in, every time.
  std::string StartDir;

  // The status bar, the script's colours and the way to a failure's line.
  Workbench& TheWorkbench() { return *workbench_; }
  TranslationTracker& Tracker() { return *tracker_; }
  StringsPanel& Strings() { return *strings_; }
  StringsExchange& Exchange() { return *exchange_; }
  EmulatorRunner& Emulator() { return *emulator_; }
  ViewMenu& TheViewMenu() { return *viewMenu_; }
  // The watch on the view's file.
  ViewFileWatch& FileWatch() { return *fileWatch_; }
  ImageFileWatch& ImageWatch() { return *imageWatch_; }

  // Puts the window where it was when the last run kept its place, and
  // sets the split, word wrap and zoom it kept; before the window shows.
  // False when nothing was kept (the window opens where it always does).
  bool RestorePlace();
  // Keeps the window's place for the next run (in the program's settings).
  void KeepPlace() const;
  // The preview beside the text view.
  PreviewPanel& Preview() { return *preview_; }

  // The components, named as their Qt objects are.
  QPlainTextEdit* vmText;
  QPlainTextEdit* Log;
  QMenuBar* MainMenu1;
  // The two file dialogs, made when first shown (nullptr until then).
  QFileDialog* FOpen1 = nullptr;
  QFileDialog* FSave1 = nullptr;
  // The split between the text view and the Log.
  QSplitter* Split1;
  QMenu* File1;
  QAction* OpenROMfile1;
  QAction* OpenTABLEfile1;
  QAction* OpenTEXTfile1;
  QAction* ReopenLastFiles1;
  QMenu* RecentFiles1;
  QAction* N1;
  QAction* SaveROMfile1;
  QAction* SaveROMfileas1;
  QAction* N4;
  QAction* ExportIPSpatch1;
  QAction* ExportBPSpatch1;
  QAction* ApplyPatch1;
  QAction* NewProject1;
  QAction* OpenProject1;
  QMenu* RecentProjects1;
  QAction* ImageInformation1;
  QAction* N2;
  QAction* Exitprogram1;
  QMenu* Edit1;
  QAction* DecodeText1;
  QAction* DecodeTextprefilled1;
  QAction* N3;
  QAction* DumpTEXTdatatoafile1;
  QAction* InsertTEXTdatatoROM1;
  QAction* InserttheviewsText1;
  QMenu* Search1;
  QAction* Find1;
  QAction* FindNext1;
  QAction* Replace1;
  QAction* GoToLine1;
  QMenu* Miscellaneous1;
  QAction* ClearLog1;
  QAction* ViewLog1;
  QAction* N5;
  QMenu* TextEncoding1;
  QAction* Latin1Encoding1;
  QAction* Utf8Encoding1;
  QMenu* Help1;
  QAction* About1;
  FindReplaceBar* FindBar;

 public slots:
  void FormCreate();
  // True when the window may close.
  bool FormCloseQuery();
  void OpenROMfile1Click();
  void OpenTABLEfile1Click();
  void OpenTEXTfile1Click();
  void SaveROMfile1Click();
  void Exitprogram1Click();
  void DecodeText1Click();
  void DecodeTextprefilled1Click();
  void DumpTEXTdatatoafile1Click();
  void InsertTEXTdatatoROM1Click();
  void InserttheviewsText1Click();
  void ClearLog1Click();
  void ViewLog1Click();
  void About1Click();
  // File: Save ROM file as..., Export IPS/BPS patch...
  void SaveROMfileas1Click();
  void ExportIPSpatch1Click();
  void ExportBPSpatch1Click();
  // File: Apply patch..., New project..., Open project...; Help: Image information...
  void ApplyPatch1Click();
  void NewProject1Click();
  void OpenProject1Click();
  void ImageInformation1Click();
  // Search.
  void Find1Click();
  void FindNext1Click();
  void Replace1Click();
  void GoToLine1Click();
  // Miscellaneous > Text encoding.
  void Latin1Encoding1Click();
  void Utf8Encoding1Click();
  // File: Reopen last files, and the entries of Recent files.
  void ReopenLastFiles1Click();

 public:
  // At start, once the window shows: when a window that did not close left
  // unsaved work, asks whether to recover it (Yes puts it back, marked as
  // changed; No deletes it; Escape keeps it for the next start).
  void OfferRecovery();
  // The recovery copy of this window's unsaved work.
  RecoveryKeeper& Recovery() { return *recovery_; }
  // Opens a file of the recent list through its own command; a file that is
  // gone leaves the list with a Log line.
  void OpenRecentFile(const RecentFile& file);
  // Opens a project of File > Recent projects as Open project... opens it;
  // a project file that is gone leaves the list with a Log line.
  void OpenRecentProject(const std::string& path);
  // Shows the view's bytes in `encoding` from now on: the text the view
  // holds is shown anew, as the same bytes, unless it holds a character its
  // old encoding cannot write (then it stays as it is).
  void SetViewEncoding(TextEncoding encoding);
  // Opens dropped files in their order: a project (".h4project") as Open
  // project... does, any other as SortDroppedFile says: as
  // Open ROM file does with it chosen, as Open TABLE file does, or into the
  // text view (a binary file only after the user said Yes).
  void OpenDroppedFiles(const std::vector<std::string>& paths);

 protected:
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  bool event(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QAction* AddItem(QMenu* menu, const char* name, const char* caption, const QKeySequence& shortcut,
                   void (TForm1::*handler)());
  // Runs one command; an error escaping it is shown in the error box.
  template <typename Command>
  void RunCommand(Command&& command);
  WindowLayer& Window() { return *window_; }
  // The text view's content as Save TEXT DATA to a file writes it.
  // A text that cannot be written leaves where it cannot for the cursor.
  TextViewBytes ViewBytes() const;
  // Puts the cursor on the first character the last read could not write.
  void ShowUnwritableText();
  void SettleOuterSize();
  void BuildEditorItems();
  // The encoding the loaded table calls for, after a table was loaded.
  void FollowTableEncoding();
  // Shows the view's bytes anew in `encoding`.
  void ShowViewIn(TextEncoding encoding);
  // Handles a drag of local files over any part of the window.
  bool HandleFileDrag(QEvent* event);
  // The files the working set holds: those a command opened or saved join
  // the recent files, a project opened or made the recent projects.
  struct OpenFiles {
    std::string rom;
    std::string table;
    std::string text;
    std::string project;
  };
  OpenFiles FilesInUse() const;
  void NoteOpenedFiles(const OpenFiles& before);
  void RebuildRecentMenu();
  void RebuildRecentProjectsMenu();
  // The width a recent file's or project's path may take in its menu.
  int RecentItemRoom() const;
  // Opens `path` as a file of `kind`, through that kind's command.
  void OpenFileOfKind(FileKind kind, const std::string& path);
  // The status bar's mark of changed text.
  void ShowTextState();

  // Tells the panels what a command changed.
  void SessionChanged(Changes changes);

  ::h4::Session session_;
  std::unique_ptr<QtWindowLayer> qtWindow_;
  WindowLayer* window_;
  Workbench* workbench_ = nullptr;
  TranslationTracker* tracker_ = nullptr;
  StringsPanel* strings_ = nullptr;
  StringsExchange* exchange_ = nullptr;
  EmulatorRunner* emulator_ = nullptr;
  PreviewPanel* preview_ = nullptr;
  TAboutBox* aboutBox_ = nullptr;
  std::vector<QAction*> menuItems_;
  RecoveryKeeper* recovery_ = nullptr;
  ViewMenu* viewMenu_ = nullptr;
  ViewFileWatch* fileWatch_ = nullptr;
  ImageFileWatch* imageWatch_ = nullptr;
  RecentFiles recent_;
  bool outerSizeSettled_ = false;
  bool startWorkDone_ = false;
  mutable std::optional<UnwritableText> unwritable_;
};

}  // namespace h4
