// A static text that paints only its letters.
#include "ui/transparent_static.h"

#include <QPainter>

namespace zizo {

CTarvosTransparentStatic::CTarvosTransparentStatic(const QString& text, QWidget* parent)
    : QLabel(text, parent) {
  setAttribute(Qt::WA_TranslucentBackground);
  setAutoFillBackground(false);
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
  // Top-left, breaking only at the text's own line breaks.
  p.drawText(rect(), Qt::AlignLeft | Qt::AlignTop, text());
}

}  // namespace zizo
