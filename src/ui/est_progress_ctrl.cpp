// The progress bar of the main view.
#include "ui/est_progress_ctrl.h"

#include <QDateTime>
#include <QImage>
#include <QPainter>
#include <QRegularExpression>
#include <tuple>

namespace zizo {

QString TimeWithSeconds(const QLocale& locale, const QTime& time) {
  QString format = locale.timeFormat(QLocale::LongFormat);
  // Drop the zone ("t", "tt", "ttt", "tttt") and the space that led to it.
  format.remove(QRegularExpression(QStringLiteral("\\s*t+")));
  return locale.toString(time, format.trimmed());
}

CEstProgressCtrl::CEstProgressCtrl(QWidget* parent)
    : QWidget(parent), clock_([] { return std::time(nullptr); }) {}

void CEstProgressCtrl::ResetEstimate() {
  estimate_.Reset();
}

void CEstProgressCtrl::SetRange(uint16_t upper) {
  upper_ = upper;
  position_ = std::clamp(position_, 0, upper_);
  update();
}

void CEstProgressCtrl::SetPos(int position) {
  position_ = std::clamp(position, 0, upper_);
  repaint();
}

void CEstProgressCtrl::UpdateEstimate() {
  estimate_.Update(position_, upper_, clock_());
}

QString CEstProgressCtrl::FormatProgressText() const {
  auto completion = estimate_.Completion();
  if (completion && ends_after_) {
    if (const auto before = ends_after_->Completion(); before && *before > *completion) {
      completion = before;
    }
  }
  // An estimate taken at an earlier paint may lie in the past by now: it is not shown.
  if (!completion || *completion < clock_()) {
    return {};
  }
  QTime time = QDateTime::fromSecsSinceEpoch(*completion).time();
  return QString::asprintf("%.2f%% complete. Estimated completion: ", estimate_.Fraction() * 100) +
         TimeWithSeconds(locale_, time);
}

void CEstProgressCtrl::paintEvent(QPaintEvent*) {
  UpdateEstimate();
  const QColor background = palette().color(QPalette::Button);
  const QColor bar = palette().color(QPalette::Highlight);
  QImage surface(size(), QImage::Format_RGB32);
  const int filled = upper_ > 0 ? static_cast<int>(width() * estimate_.Fraction()) : 0;
  const QRect done(0, 0, filled, height());
  const QRect left(filled, 0, width() - filled, height());
  // The text is white over the filled part and, over the empty part, the colour an exclusive or
  // of the bar's inverse gives there (a readable contrast on any palette). Each part is drawn
  // smoothed and clipped to its side, so the letters have soft edges in their own colour and no
  // fringe of a third one.
  const QColor inverse(255 - bar.red(), 255 - bar.green(), 255 - bar.blue());
  const QColor over_empty(background.red() ^ inverse.red(), background.green() ^ inverse.green(),
                          background.blue() ^ inverse.blue());
  const QString text = FormatProgressText();
  QPainter p(&surface);
  p.setRenderHint(QPainter::TextAntialiasing);
  QFont smooth = font();
  smooth.setStyleStrategy(QFont::NoSubpixelAntialias);  // grey edges, not coloured ones
  p.setFont(smooth);
  for (const auto& [side, fill, ink] :
       {std::tuple{done, bar, QColor(Qt::white)}, std::tuple{left, background, over_empty}}) {
    p.setClipRect(side);
    p.fillRect(side, fill);
    p.setPen(ink);
    p.drawText(surface.rect(), Qt::AlignCenter | Qt::TextSingleLine, text);
  }
  p.end();
  QPainter(this).drawImage(0, 0, surface);
}

}  // namespace zizo
