// A link label.
#include "app/hyperlink.h"

#include <QApplication>
#include <QDesktopServices>
#include <QMessageBox>
#include <QMouseEvent>
#include <QUrl>

namespace zizo {

CHyperLink::CHyperLink(const QString& text, QWidget* parent) : QLabel(text, parent) {
  setCursor(Qt::PointingHandCursor);
  setAttribute(Qt::WA_TranslucentBackground);
  // The default opener reports 42 on success and 31 on failure. Follow treats anything above 32 as
  // success, so a failure shows ErrorText(31). fromUserInput turns a bare host into a full URL
  // before it is opened.
  opener_ = [](const QString& url) {
    QUrl target = QUrl::fromUserInput(url);
    return QDesktopServices::openUrl(target) ? 42 : 31;
  };
  // Failures appear as a warning box parented to the link itself.
  report_ = [this](const QString& message) { QMessageBox::warning(this, QString(), message); };
  // Applies the starting underline and colour from the member defaults before the link is first
  // shown.
  Restyle();
}

void CHyperLink::SetUrl(const QString& url) {
  url_ = url;
  setToolTip(url);
  // A link created with empty text shows its URL as the text.
  if (text().isEmpty())
    setText(url);
  adjustSize();
}

void CHyperLink::SetUnderline(int mode) {
  underline_ = mode;
  Restyle();
}

void CHyperLink::Restyle() {
  QFont f = font();
  // Underline mode 1 underlines always, -1 underlines only while the pointer is over the link, and
  // any other value never underlines.
  f.setUnderline(underline_ == 1 || (underline_ == -1 && over_));
  setFont(f);
  QPalette colours = palette();
  // Priority is hover over visited over unvisited: red while hovered, then purple once visited,
  // otherwise blue.
  QColor colour = over_ ? QColor(255, 0, 0) : visited_ ? QColor(85, 26, 139) : QColor(0, 0, 238);
  colours.setColor(QPalette::WindowText, colour);
  setPalette(colours);
}

void CHyperLink::enterEvent(QEnterEvent* event) {
  over_ = true;
  Restyle();
  QLabel::enterEvent(event);
}

void CHyperLink::leaveEvent(QEvent* event) {
  over_ = false;
  Restyle();
  QLabel::leaveEvent(event);
}

void CHyperLink::mouseReleaseEvent(QMouseEvent* event) {
  // The link is followed only when the left button is released inside the label, so dragging off
  // the label before releasing cancels it.
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
    Follow();
  }
  QLabel::mouseReleaseEvent(event);
}

void CHyperLink::Follow() {
  // Clearing the hover flag first lets the Restyle after a successful open show the visited colour
  // instead of the hover red.
  over_ = false;
  // When no URL was set, the visible text is opened instead.
  const int result = opener_(url_.isEmpty() ? text() : url_);
  // Only success marks the link visited. A failure leaves the colours alone, beeps and reports the
  // mapped message.
  if (result > 32) {
    visited_ = true;
    Restyle();
    return;
  }
  QApplication::beep();
  report_(ErrorText(result));
}

// Known codes map to fixed messages, and any other code becomes "Unknown Error (n)". Every message
// is prefixed with a heading line and a blank line, so 31 yields the heading followed by the
// missing-association text.
QString CHyperLink::ErrorText(int code) {
  QString text;
  switch (code) {
    case 0:
      text = QStringLiteral("The operating system is out\nof memory or resources.");
      break;
    case 2:
      text = QStringLiteral("The specified file was not found.");
      break;
    case 3:
      text = QStringLiteral("The specified path was not found.");
      break;
    case 5:
      text = QStringLiteral("The operating system denied\naccess to the specified file.");
      break;
    case 8:
      text = QStringLiteral("There was not enough memory to complete the operation.");
      break;
    case 11:
      text = QStringLiteral("The .EXE file is invalid\n(non-Win32 .EXE or error in .EXE image).");
      break;
    case 26:
      text = QStringLiteral("A sharing violation occurred. ");
      break;
    case 27:
      text = QStringLiteral("The filename association is\nincomplete or invalid.");
      break;
    case 28:
      text = QStringLiteral(
          "The DDE transaction could not\nbe completed because the request timed out.");
      break;
    case 29:
      text = QStringLiteral("The DDE transaction failed.");
      break;
    case 30:
      text = QStringLiteral(
          "The DDE transaction could not\nbe completed because other DDE transactions\nwere "
          "being processed.");
      break;
    case 31:
      text =
          QStringLiteral("There is no application associated\nwith the given filename extension.");
      break;
    case 32:
      text = QStringLiteral("The specified dynamic-link library was not found.");
      break;
    default:
      text = QStringLiteral("Unknown Error (%1) occurred.").arg(code);
      break;
  }
  return QStringLiteral("Unable to open hyperlink:\n\n") + text;
}

}  // namespace zizo
