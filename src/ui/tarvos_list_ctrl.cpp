// The file list.
#include "ui/tarvos_list_ctrl.h"

#include <QHeaderView>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>

namespace zizo {

CTarvosListCtrl::CTarvosListCtrl(QWidget* parent) : QTreeWidget(parent) {
  setColumnCount(1);
  setHeaderLabels({QStringLiteral("File Name")});
  header()->resizeSection(0, kColumnWidth);
  header()->setStretchLastSection(false);
  setRootIsDecorated(false);
  setSelectionMode(QAbstractItemView::ExtendedSelection);
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setIconSize(QSize(20, 20));
  setMouseTracking(true);
  setAllColumnsShowFocus(true);
}

void CTarvosListCtrl::SetImages(const QImage& strip) {
  for (int i = 0; i < kRowImages; ++i) {
    images_[i] = strip.copy(i * 20, 0, 20, 20);
  }
}

void CTarvosListCtrl::SetBackgroundPicture(const QImage& picture) {
  background_source_ = picture;
  RebuildBackground();
}

void CTarvosListCtrl::RebuildBackground() {
  if (background_source_.isNull() || viewport()->width() <= 0 || viewport()->height() <= 0) {
    return;
  }
  // The picture is copied into one bitmap of the list's size, which then is the background:
  // it shows once at any size, never as repeated tiles with the watermark two or four times.
  const QImage picture =
      background_source_.scaled(viewport()->size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
          .convertToFormat(QImage::Format_RGB32);
  QPalette colours = palette();
  colours.setBrush(QPalette::Base, QBrush(picture));
  setPalette(colours);
  viewport()->update();
}

void CTarvosListCtrl::resizeEvent(QResizeEvent* event) {
  QTreeWidget::resizeEvent(event);
  // The column is 900 pixels wide, and as wide as the list where that is more, so that the
  // rows' white bands span the whole width.
  header()->resizeSection(0, std::max(kColumnWidth, viewport()->width()));
  RebuildBackground();
}

QTreeWidgetItem* CTarvosListCtrl::MakeRow(const QString& text, int image, int32_t data) {
  auto* item = new QTreeWidgetItem({text});
  item->setBackground(0, Qt::white);  // rows sit on white bands over the picture
  item->setToolTip(0, text);
  item->setData(0, kItemDataRole, data);
  SetRowImage(item, image);
  return item;
}

void CTarvosListCtrl::SetRowImage(QTreeWidgetItem* item, int image) {
  item->setData(0, kImageRole, image);
  if (image >= 0 && image < kRowImages && !images_[image].isNull()) {
    item->setIcon(0, QIcon(QPixmap::fromImage(images_[image])));
  }
}

void CTarvosListCtrl::AppendRow(const QString& text, int image, int32_t data) {
  addTopLevelItem(MakeRow(text, image, data));
}

void CTarvosListCtrl::ReplaceRow(int row, const QString& text, int image) {
  delete takeTopLevelItem(row);
  insertTopLevelItem(row, MakeRow(text, image, 0));
}

int CTarvosListCtrl::FirstSelectedRow() const {
  for (int row = 0; row < topLevelItemCount(); ++row) {
    if (topLevelItem(row)->isSelected()) {
      return row;
    }
  }
  return -1;
}

void CTarvosListCtrl::mouseMoveEvent(QMouseEvent* event) {
  QTreeWidgetItem* item = itemAt(event->position().toPoint());
  if (item == nullptr) {
    return;  // moves over the empty area are not passed on
  }
  if (!item->text(0).isEmpty()) {
    emit StatusText(item->text(0));
  }
  QTreeWidget::mouseMoveEvent(event);
}

void CTarvosListCtrl::mousePressEvent(QMouseEvent* event) {
  QTreeWidget::mousePressEvent(event);
  if (event->button() != Qt::LeftButton) {
    return;
  }
  QTreeWidgetItem* item = itemAt(event->position().toPoint());
  if (item != nullptr) {
    emit PreviewRequested(indexOfTopLevelItem(item));
  }
}

// A key previews only when it moved the selection: the key-up of the Enter that closed a
// dialog, a Ctrl or a shortcut reaches the list too, and must not preview its focus row.
void CTarvosListCtrl::keyPressEvent(QKeyEvent* event) {
  const int before = SelectionMark();
  QTreeWidget::keyPressEvent(event);
  const int after = SelectionMark();
  if (after >= 0 && after != before) {
    emit PreviewRequested(after);
  }
}

int CTarvosListCtrl::SelectionMark() const {
  QTreeWidgetItem* item = currentItem();
  return item != nullptr && item->isSelected() ? indexOfTopLevelItem(item) : -1;
}

}  // namespace zizo
