// The preview area: one picture of the selected repaired presentation stretched over the whole
// box, or, without a picture, a two-line notice that says what to do next.
#pragma once

#include <QImage>
#include <QString>
#include <QWidget>

namespace zizo {

class CPictureBox : public QWidget {
  Q_OBJECT

 public:
  explicit CPictureBox(QWidget* parent = nullptr);

  // Takes the state and drops the current picture; loads the picture at `path` when a file is
  // there. The file is read at once and never held open. Does not repaint.
  void SetImage(const QString& path, int state);

  int State() const { return state_; }
  bool HasPicture() const { return !picture_.isNull(); }

  // The notice of `state` (0..5); empty for 6 and anything else.
  static QString Notice(int state);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  int state_ = 0;
  QImage picture_;
};

}  // namespace zizo
