// A static text that paints only its letters.
#include "ui/transparent_static.h"

#include <QPainter>

namespace zizo {

CTarvosTransparentStatic::CTarvosTransparentStatic(const QString& text, QWidget* parent)
    : QLabel(text, parent) {
  setAttribute(Qt::WA_TranslucentBackground);
  setAutoFillBackground(false);
  setAlignment(Qt::AlignLeft | Qt::AlignTop);
}

void CTarvosTransparentStatic::SetText(const QString& text) {
  setText(text);
  if (parentWidget() != nullptr) {
    parentWidget()->repaint(geometry());
  }
}

void CTarvosTransparentStatic::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setFont(font());
  p.setPen(palette().color(QPalette::WindowText));
  // Top-left unless told otherwise, breaking only at the text's own line breaks.
  p.drawText(rect(), static_cast<int>(alignment()), text());
}

}  // namespace zizo
