// The file list: one row per input file with its status icon, white row bands over a tiled
// background picture, the row's path in the status bar while the mouse is over it, and a
// preview request when a row is clicked or reached with the keyboard.
#pragma once

#include <QImage>
#include <QTreeWidget>

namespace zizo {

class CTarvosListCtrl : public QTreeWidget {
  Q_OBJECT

 public:
  // Roles of a row's data besides its text and icon.
  static constexpr int kItemDataRole = Qt::UserRole;
  static constexpr int kImageRole = Qt::UserRole + 1;
  static constexpr int kWorkFolderRole = Qt::UserRole + 2;

  explicit CTarvosListCtrl(QWidget* parent = nullptr);

  // Row images: 0 not repaired (red cross), 1 repaired (green tick), 2 added, 3 repaired with
  // parts the machine could not write (amber warning).
  void SetImages(const QImage& strip);
  void SetBackgroundPicture(const QImage& picture);

  int RowCount() const { return topLevelItemCount(); }
  QTreeWidgetItem* Row(int row) const { return topLevelItem(row); }
  void AppendRow(const QString& text, int image, int32_t data);
  void ReplaceRow(int row, const QString& text, int image);
  void SetRowImage(QTreeWidgetItem* item, int image);
  // Index of the first selected row, or -1.
  int FirstSelectedRow() const;
  // The selected row that has the focus (the last one the user selected), or -1.
  int SelectionMark() const;

 signals:
  void PreviewRequested(int row);
  void StatusText(const QString& text);

 protected:
  void mouseMoveEvent(QMouseEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  QTreeWidgetItem* MakeRow(const QString& text, int image, int32_t data);
  void RebuildBackground();

  static constexpr int kColumnWidth = 900;
  static constexpr int kRowImages = 4;  // not repaired, repaired, added, with missing parts
  QImage images_[kRowImages];
  QImage background_source_;
};

}  // namespace zizo
