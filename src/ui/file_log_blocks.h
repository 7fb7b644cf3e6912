// One block per file in the log: when a file's outcome arrives, its name becomes a heading with
// the outcome in plain words below it, and the part-level lines logged for it since it began
// fold away behind a "Show details" line that a click opens and closes again.
#pragma once

#include <QObject>
#include <QPlainTextEdit>
#include <map>
#include <vector>

#include "jobs/view_ops.h"

namespace zizo {

class FileLogBlocks : public QObject {
 public:
  // Watches `log`'s clicks; `log` outlives this.
  explicit FileLogBlocks(QPlainTextEdit* log);

  // The lines logged from now on are the details of one file.
  void Begin();
  // Puts the heading `name` and `sentences` before the file's details, which fold away.
  void Outcome(const QString& name, const std::vector<LogText>& sentences);
  // The log was replaced: no block is known any more.
  void Clear();
  // Opens or closes the details under the block `block`; false when it is no "details" line.
  bool Toggle(int block);
  // Whether the details under the "details" line `block` are shown.
  bool Shown(int block) const;
  // The block numbers of the "details" lines, first to last.
  std::vector<int> Toggles() const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  struct Details {
    int first = 0;
    int count = 0;
    bool shown = false;
  };
  void SetShown(int toggle, Details& details, bool shown);

  QPlainTextEdit* log_;
  QWidget* viewport_;  // the log's, whose clicks are watched
  int begin_ = -1;
  std::map<int, Details> toggles_;
};

}  // namespace zizo
