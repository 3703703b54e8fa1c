#include "ui/About.h"

#include <QApplication>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>

#include "common/program.h"
#include "ui/fonts.h"
#include "ui/pictures.h"

namespace h4 {

TAboutBox::TAboutBox(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint) {
  setObjectName(QStringLiteral("AboutBox"));
  setWindowTitle(QStringLiteral("About"));
  setFont(WindowFont());
  setFixedSize(271, 300);

  // Outer bevel lowered, inner bevel raised: an etched frame two pixels wide.
  Panel1 = new QFrame(this);
  Panel1->setObjectName(QStringLiteral("Panel1"));
  Panel1->setGeometry(8, 8, 256, 224);
  Panel1->setFrameStyle(QFrame::Box | QFrame::Sunken);
  Panel1->setLineWidth(1);
  Panel1->setMidLineWidth(0);

  ProgramIcon = new QLabel(Panel1);
  ProgramIcon->setObjectName(QStringLiteral("ProgramIcon"));
  ProgramIcon->setGeometry(Panel1->contentsRect());
  ProgramIcon->setScaledContents(true);
  ProgramIcon->setPixmap(QPixmap::fromImage(AboutPicture()));

  StaticText1 = new QLabel(this);
  StaticText1->setObjectName(QStringLiteral("StaticText1"));
  StaticText1->setGeometry(8, 236, 257, 32);
  StaticText1->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  StaticText1->setAlignment(Qt::AlignCenter);
  // The title, then the version, the licence and the credit.
  StaticText1->setText(QString::fromLatin1(kProgramTitle) +
                       QStringLiteral("\nv" H4_VERSION ", MIT License, by the h4text team"));
  StaticText1->setToolTip(QStringLiteral("h4text " H4_VERSION
                                         "\nMIT License: free to use, change and share; no "
                                         "warranty.\nWritten by the h4text developers"));

  OKButton = new QPushButton(QStringLiteral("OK"), this);
  OKButton->setObjectName(QStringLiteral("OKButton"));
  OKButton->setGeometry(95, 271, 75, 25);
  OKButton->setDefault(true);
  connect(OKButton, &QPushButton::clicked, this, &TAboutBox::OKButtonClick);
}

void TAboutBox::OKButtonClick() { done(QDialog::Accepted); }

void TAboutBox::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  CentreOnScreen();
  // The first time the box opens, the window manager has not framed it yet,
  // so its frame is not known: it is centred again once it is.
  centredWithoutFrame_ = frameGeometry().size() == size();
}

bool TAboutBox::event(QEvent* event) {
  const bool handled = QDialog::event(event);
  if (centredWithoutFrame_ && (event->type() == QEvent::Move || event->type() == QEvent::Resize) &&
      frameGeometry().size() != size()) {
    centredWithoutFrame_ = false;
    CentreOnScreen();
  }
  return handled;
}

void TAboutBox::CentreOnScreen() {
  const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
  if (screen == nullptr) return;
  QRect frame = frameGeometry();
  // Until the box has its own frame, a framed window of the program tells
  // how large the frame will be.
  if (frame.size() == size()) {
    for (const QWidget* other : QApplication::topLevelWidgets()) {
      if (other == this || !other->isVisible()) continue;
      const QRect outer = other->frameGeometry();
      const QRect inner = other->geometry();
      if (outer.size() == inner.size()) continue;
      frame = geometry().marginsAdded(
          QMargins(inner.left() - outer.left(), inner.top() - outer.top(),
                   outer.right() - inner.right(), outer.bottom() - inner.bottom()));
      break;
    }
  }
  // A framed window is placed by its frame; one not framed yet by its
  // client area, which the frame will then surround.
  const QPoint framePart = pos() - frame.topLeft();
  frame.moveCenter(screen->availableGeometry().center());
  move(frame.topLeft() + framePart);
}

}  // namespace h4
