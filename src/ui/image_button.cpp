// The window's picture buttons.
#include "ui/image_button.h"

#include <QFontMetrics>
#include <QKeyEvent>
#include <QStyleOptionButton>
#include <QStylePainter>
#include <algorithm>

namespace zizo {

namespace {

constexpr int kSmallPicture = 16;  // height a picture may shrink to
constexpr int kSmallestFont = 9;   // pixel size a caption may shrink to

}  // namespace

// picture_ keeps the full-size image; Layout measures from it and may shrink its drawn rectangle.
CImageButton::CImageButton(const QString& text, const QImage& picture, QWidget* parent)
    : QPushButton(text, parent), picture_(picture) {
  // The icon stays set for the style's size hints and for accessibility; it is painted here.
  setIcon(QIcon(QPixmap::fromImage(picture)));
  setIconSize(picture.size());
}

CImageButton::Content CImageButton::Layout() const {
  // room is the width inside the margins on both sides.
  const int room = width() - 2 * kMargin;
  QSize picture = picture_.size();
  QFont font = this->font();
  auto content_width = [&] {
    return picture.width() + kGap + QFontMetrics(font).horizontalAdvance(text());
  };
  // The picture shrinks first, to 16 pixels high with its aspect ratio kept; for example, 32x32
  // becomes 16x16.
  if (content_width() > room && picture.height() > kSmallPicture)
    picture = picture.scaled(picture.width(), kSmallPicture, Qt::KeepAspectRatio);
  if (QFontInfo(font).pixelSize() > kSmallestFont && content_width() > room) {
    // The font then drops one pixel at a time and stops at the first size that fits; when none
    // fits it stays at 9 pixels and the caption is elided.
    for (int pixels = QFontInfo(font).pixelSize() - 1; pixels >= kSmallestFont; --pixels) {
      font.setPixelSize(pixels);
      if (content_width() <= room)
        break;
    }
  }
  Content content;
  content.font = font;
  // Content that fits is centred. Worked example: width 100 gives room 90, and content 70 wide
  // starts at 5 + 10 = 15. Content too wide starts at the margin.
  const int used = std::min(room, content_width());
  const int left = kMargin + (room - used) / 2;
  content.picture = QRect(QPoint(left, (height() - picture.height()) / 2), picture);
  const int caption_left = content.picture.right() + 1 + kGap;
  // The caption runs from after the picture to the right margin; std::max guards the elision width
  // against a negative value when the picture fills the room.
  content.caption = QRect(caption_left, 0, width() - kMargin - caption_left, height());
  content.text =
      QFontMetrics(font).elidedText(text(), Qt::ElideRight, std::max(0, content.caption.width()));
  return content;
}

void CImageButton::paintEvent(QPaintEvent*) {
  QStylePainter painter(this);
  QStyleOptionButton option;
  initStyleOption(&option);
  option.text.clear();
  option.icon = QIcon();
  painter.drawControl(QStyle::CE_PushButton, option);  // the frame and the focus, no label
  const Content content = Layout();
  const QIcon::Mode mode = isEnabled() ? QIcon::Normal : QIcon::Disabled;
  // The pixmap is asked for at the picture's full size and drawn into the possibly smaller
  // rectangle, which scales it; the Disabled mode gives the style's greyed version.
  painter.drawPixmap(content.picture, icon().pixmap(picture_.size(), mode));
  painter.setFont(content.font);
  painter.drawItemText(content.caption, Qt::AlignLeft | Qt::AlignVCenter, palette(), isEnabled(),
                       content.text, QPalette::ButtonText);
}

// Each button's Layout font is measured, and the smallest pixel size wins, with the earlier button
// winning ties; setFont is called only on buttons whose font differs.
void ShareCaptionFont(std::initializer_list<CImageButton*> buttons) {
  QFont shared;
  int smallest = 0;
  for (CImageButton* button : buttons) {
    const QFont needed = button->Layout().font;
    const int pixels = QFontInfo(needed).pixelSize();
    if (smallest == 0 || pixels < smallest) {
      smallest = pixels;
      shared = needed;
    }
  }
  for (CImageButton* button : buttons) {
    if (button->font() != shared)
      button->setFont(shared);
  }
}

void CImageButton::keyPressEvent(QKeyEvent* event) {
  const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
  // Only Enter with no modifier other than the keypad flag clicks the button; for example,
  // Shift+Enter goes on to QPushButton.
  if (enter && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
    // Auto-repeated presses are accepted without clicking, so holding Enter down clicks the button
    // once.
    if (!event->isAutoRepeat()) {
      animateClick();
    }
    event->accept();
    return;
  }
  QPushButton::keyPressEvent(event);
}

}  // namespace zizo
