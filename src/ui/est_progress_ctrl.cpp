// The progress bar of the main view.
#include "ui/est_progress_ctrl.h"

#include <QDateTime>
#include <QImage>
#include <QPainter>
#include <QRegularExpression>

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
  {
    QPainter p(&surface);
    p.fillRect(surface.rect(), background);
    const int filled = upper_ > 0 ? static_cast<int>(width() * estimate_.Fraction()) : 0;
    p.fillRect(QRect(0, 0, filled, height()), bar);
  }
  // The text is drawn on black in the bar colour's inverse and merged with XOR: white over the
  // filled part, and a readable contrast over the empty part, without flicker. Its pixels are
  // all or nothing: a smoothed edge pixel, part inverse and part black, would come out of the
  // XOR in some third colour, a coloured fringe around white letters.
  QImage text(size(), QImage::Format_RGB32);
  text.fill(Qt::black);
  {
    QPainter p(&text);
    QFont solid = font();
    solid.setStyleStrategy(QFont::NoAntialias);
    p.setFont(solid);
    p.setPen(QColor(255 - bar.red(), 255 - bar.green(), 255 - bar.blue()));
    p.drawText(text.rect(), Qt::AlignCenter | Qt::TextSingleLine, FormatProgressText());
  }
  {
    QPainter p(&surface);
    p.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    p.drawImage(0, 0, text);
  }
  QPainter(this).drawImage(0, 0, surface);
}

}  // namespace zizo
