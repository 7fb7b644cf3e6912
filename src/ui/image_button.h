// A push button with a picture before its caption that keeps both inside its frame: the
// window's buttons are of fixed sizes, and a caption that is wide in the desktop's font would
// otherwise run into the border while the picture touches the other one.
#pragma once

#include <QFont>
#include <QPushButton>
#include <QRect>
#include <initializer_list>

namespace zizo {

class CImageButton : public QPushButton {
  Q_OBJECT

 public:
  CImageButton(const QString& text, const QImage& picture, QWidget* parent = nullptr);

  // Where the picture and the caption go at the button's current size, and in which font: the
  // button's own where they fit, else a smaller picture and then a smaller font; the caption is
  // shortened with an ellipsis only when even that is not enough.
  struct Content {
    QRect picture;
    QRect caption;
    QFont font;
    QString text;
  };
  Content Layout() const;

  static constexpr int kMargin = 5;  // from each side of the frame
  static constexpr int kGap = 4;     // between picture and caption

 protected:
  void paintEvent(QPaintEvent* event) override;
  // Enter presses the button when it has the focus, as Space does: the window has no default
  // button, and a keyboard user goes from one to the next with Tab and presses with Enter.
  void keyPressEvent(QKeyEvent* event) override;

 private:
  QImage picture_;
};

// Buttons of one row show their captions in one font: the smallest any of them needs to fit.
void ShareCaptionFont(std::initializer_list<CImageButton*> buttons);

}  // namespace zizo
