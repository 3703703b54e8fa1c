#pragma once

#include <QImage>
#include <QWidget>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/session.h"
#include "common/window_layer.h"
#include "preview/preview_profile.h"
#include "preview/script_preview.h"
#include "preview/text_preview.h"

class QAction;
class QLabel;
class QMenu;
class QScrollArea;

namespace h4 {

class TForm1;
class Workbench;

// The pages of one string as pictures: each page's indexed pixels shown
// through QImage at a whole scale (as large as the panel's width allows),
// one under the other, with a frame
// around each cell that a warning is about (its words show when the pointer
// rests on it). A click on a page tells the place in the script of the cell
// under it.
class PreviewPages : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kGap = 8;

  explicit PreviewPages(QWidget* parent);
  void Show(const PreviewDrawing& drawing, const PreviewProfile& profile);
  // Screen pixels a picture's pixel takes (1 and up).
  int Scale() const { return scale_; }
  void SetScale(int scale);
  // The page and the cell at `at` (widget coordinates); page -1 for none.
  struct Cell {
    int page = -1;
    int column = 0;
    int line = 0;
  };
  Cell CellAt(const QPoint& at) const;
  // The top left corner of page `page`'s picture.
  QPoint PageOrigin(int page) const;
  QSize sizeHint() const override;

 signals:
  void PlaceClicked(ScriptPlace place);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  bool event(QEvent* event) override;

 private:
  std::vector<QImage> images_;
  PreviewDrawing drawing_;
  int scale_ = 2;
  int columns_ = 0;
  int lines_ = 0;
  int pageWidth_ = 0;
  int pageHeight_ = 0;
};

// The preview beside the text view: the string under the cursor as the game
// draws it, every page, through a preview profile (NAME.h4preview) and the
// core's TextPreview, redrawn at each change of the text or the cursor (no
// pause: a string's pages take well under a millisecond). Without a profile
// it says in one line what one is and how to open one. Its View menu shows
// or hides it, opens a profile (remembered with the last files: Reopen last
// files opens it again) and shows the tile view, where a font's place is
// found and written into a new profile. A project that names a profile
// (`profile =`) opens it with the project. What does not fit is also given to
// the Workbench, whose trial marks and counts it. Without a profile the panel
// is a narrow column of the hint's words, with no box under them.
class PreviewPanel : public QWidget {
  Q_OBJECT

 public:
  PreviewPanel(TForm1& form, Session& session, WindowLayer& window, Workbench& workbench,
               QWidget* parent);
  ~PreviewPanel() override;

  void SessionChanged(Changes changes);

  // Opens the profile at `path`: on errors the Log gets each, named by file
  // and line, and the profile in use stays. Returns whether it opened.
  bool OpenProfile(const std::string& path);

  // The profile in use and its path; the pages shown.
  const std::optional<PreviewProfile>& Profile() const { return profile_; }
  const std::string& ProfilePath() const { return profilePath_; }
  const PreviewDrawing& Drawing() const { return drawing_; }
  // The label above the pages: the string's label and its page count, or
  // what a profile is when there is none.
  QString Caption() const;
  PreviewPages* Pages() const { return pages_; }
  // How many times the pages were drawn.
  int Redraws() const { return redraws_; }

  QMenu* View1;  // the window's View menu, which these items end
  QAction* ShowPreview1;
  QAction* OpenPreviewProfile1;
  QAction* TileView1;

 public slots:
  void OpenPreviewProfile1Click();
  void TileView1Click();
  // Draws the string under the text view's cursor again.
  void Redraw();
  // Draws it again unless the text and the cursor's line are those of the
  // last drawing.
  void Follow();

 private:
  void Rebuild();
  void GoTo(ScriptPlace place);
  // The pages as large as the panel's width lets them be.
  void FitScale();
  // Room for the pages with a profile, else for the hint's words alone.
  void FitRoom();

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  TForm1& form_;
  Session& session_;
  WindowLayer& window_;
  Workbench& workbench_;
  std::optional<PreviewProfile> profile_;
  std::string profilePath_;
  // The profile the session's project names, as last seen.
  std::string projectProfile_;
  std::unique_ptr<TextPreview> preview_;
  PreviewDrawing drawing_;
  QLabel* caption_;
  QScrollArea* scroll_;
  PreviewPages* pages_;
  int redraws_ = 0;
  // The text's revision and the cursor's line of the last drawing.
  struct DrawnFor {
    int revision = 0;
    int line = 0;
  };
  std::optional<DrawnFor> drawnFor_;
  // Whether the panel last had room for pages.
  std::optional<bool> pagesShown_;
};

// The image's bytes as tiles, 16 a row, from an offset moved by a byte, a
// tile or a bank, in one or two bits a pixel: where a game's font is. Write
// profile... asks for a file and writes a new profile with that offset
// (the box of the profile in use, or 26 by 6), then opens it.
class TileViewDialog : public QWidget {
  Q_OBJECT

 public:
  TileViewDialog(PreviewPanel& panel, Session& session, WindowLayer& window, QWidget* parent);
  std::int64_t Offset() const { return offset_; }
  int Bits() const { return bits_; }
  void MoveBy(std::int64_t bytes);
  void SetBits(int bits);
  // Writes a new profile at `path` with the offset shown; false when it
  // could not be written (the Log says why).
  bool WriteProfile(const std::string& path);
  QString OffsetText() const;

 private:
  void Draw();

  PreviewPanel& panel_;
  Session& session_;
  WindowLayer& window_;
  std::int64_t offset_ = 0x10;
  int bits_ = 2;
  QLabel* offsetLabel_;
  QLabel* picture_;
};

}  // namespace h4
