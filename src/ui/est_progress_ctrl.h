// The progress bar of the main view: paints itself and writes the percentage done and the
// estimated time of day of completion into the bar, e.g. "45.00% complete. Estimated
// completion: 3:04:05 PM". The estimate is taken again at every paint; while a job runs the
// window repaints the bars once a second, so the time keeps up with the clock.
#pragma once

#include <QLocale>
#include <QWidget>
#include <ctime>
#include <functional>
#include <optional>

#include "jobs/progress_estimate.h"

namespace zizo {

class CEstProgressCtrl : public QWidget {
  Q_OBJECT

 public:
  explicit CEstProgressCtrl(QWidget* parent = nullptr);

  // Forgets the estimate; called before every new range.
  void ResetEstimate();
  // Range 0..upper; only 16 bits travel, as with the platform's bar.
  void SetRange(uint16_t upper);
  // Moves the bar and repaints it (the repaint updates the estimate).
  void SetPos(int position);

  int Upper() const { return upper_; }
  int Pos() const { return position_; }
  double Fraction() const { return estimate_.Fraction(); }

  // "" while there is no estimate or it lies in the past, else
  // "%.2f%% complete. Estimated completion: %s".
  QString FormatProgressText() const;

  // The estimate shown never ends before `bar`'s: the whole job's bar ends no earlier than
  // the bar of the file in hand, whatever the two extrapolate.
  void SetEndsNoEarlierThan(const CEstProgressCtrl* bar) { ends_after_ = bar; }
  std::optional<std::time_t> Completion() const { return estimate_.Completion(); }

  // Seams for tests: the wall clock (whole seconds) and the locale that formats the time.
  void SetClock(std::function<std::time_t()> clock) { clock_ = std::move(clock); }
  void SetTimeLocale(const QLocale& locale) { locale_ = locale; }

  // What a paint does to the estimate, without painting.
  void UpdateEstimate();

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  int upper_ = 100;
  int position_ = 0;
  ProgressEstimate estimate_;
  const CEstProgressCtrl* ends_after_ = nullptr;
  std::function<std::time_t()> clock_;
  QLocale locale_ = QLocale::system();
};

// The locale's long time format without its time-zone part: hours, minutes and seconds.
QString TimeWithSeconds(const QLocale& locale, const QTime& time);

}  // namespace zizo
