// A static text that paints only its letters over whatever lies beneath it; a new text makes
// the parent repaint the area at once so old letters do not linger.
#pragma once

#include <QLabel>

namespace zizo {

class CTarvosTransparentStatic : public QLabel {
  Q_OBJECT

 public:
  explicit CTarvosTransparentStatic(const QString& text, QWidget* parent = nullptr);
  void SetText(const QString& text);

 protected:
  void paintEvent(QPaintEvent* event) override;
};

}  // namespace zizo
