// The main view: creation of the controls, layout, painted background, drag and drop and the
// status-bar texts. The view operations and the commands live beside this file.
#include "ui/main_view.h"

#include <QDragEnterEvent>
#include <QFontMetrics>
#include <QMimeData>
#include <QPainter>
#include <QScrollBar>
#include <QTextBlock>
#include <QUrl>

#include "jobs/repair_job.h"
#include "platform/private_folder.h"
#include "ui/memory_dc.h"
#include "ui/transparent_static.h"
#include "workspace/workspace.h"

// The artwork is compiled into this static library; its resources must be registered once.
static void RegisterArtwork() {
  Q_INIT_RESOURCE(resources);
}

namespace zizo {

namespace {

const QColor kBand(253, 225, 185);

QImage Art(const char* name) {
  return QImage(QStringLiteral(":/artwork/") + QLatin1String(name));
}

CImageButton* ImageButton(QWidget* parent, const QString& text, const QString& tip,
                          const char* image) {
  auto* button = new CImageButton(text, Art(image), parent);
  button->setToolTip(tip);
  return button;
}

// The longest text the status bar takes from a control the pointer is over.
constexpr int kStatusTextLength = 259;

// The first `count` characters of `document`'s text, its lines joined by line ends, made
// without the whole text: the log can hold tens of thousands of lines, and the pointer moving
// over it asks for its start at every move.
QString LeadingText(const QTextDocument* document, int count) {
  QString text;
  for (QTextBlock block = document->begin(); block.isValid() && text.size() < count;
       block = block.next()) {
    // One line: the status bar never grows to show a control's text.
    if (block != document->begin()) {
      text += QLatin1Char(' ');
    }
    text += block.text();
  }
  return text.left(count);
}

}  // namespace

QFont FontWithCellHeight(const QString& family, int cell_height, bool bold) {
  QFont font(family);
  font.setBold(bold);
  for (int pixels = cell_height; pixels > 1; --pixels) {
    font.setPixelSize(pixels);
    QFontMetrics metrics(font);
    if (metrics.ascent() + metrics.descent() <= cell_height) {
      break;
    }
  }
  return font;
}

CTarvosMSOfficeZIzoProjView::CTarvosMSOfficeZIzoProjView(RunFlag& run_flag, UiSeams seams,
                                                         QWidget* parent,
                                                         const std::string& work_root)
    : QWidget(parent), run_flag_(run_flag), seams_(std::move(seams)) {
  params_.run_flag = &run_flag_;
  params_.view = this;
  params_.work_root = work_root;
  RegisterArtwork();
  edit_font_ = FontWithCellHeight(QStringLiteral("Times New Roman"), 18, false);
  label_font_ = FontWithCellHeight(QStringLiteral("Arial"), 16, true);
  header_ = Art("bitmap_316.png");
  header_band_ = Art("bitmap_315.png");
  footer_band_ = Art("bitmap_312.png");
  footer_mark_ = Art("bitmap_311.png");
  setAcceptDrops(true);
  CreateControls();
  job_timer_ = new QTimer(this);
  job_timer_->setInterval(50);
  connect(job_timer_, &QTimer::timeout, this, &CTarvosMSOfficeZIzoProjView::OnJobTick);
}

CTarvosMSOfficeZIzoProjView::~CTarvosMSOfficeZIzoProjView() {
  WaitForWorker();
}

std::string CTarvosMSOfficeZIzoProjView::WorkRoot() const {
  return JobWorkRoot(params_);
}

void CTarvosMSOfficeZIzoProjView::CreateControls() {
  // Creation order is the tab order.
  file_list_ = new CTarvosListCtrl(this);
  select_button_ = ImageButton(this, QStringLiteral("Select files"),
                               QStringLiteral("Select file(s)"), "button_331_select.png");
  remove_button_ = ImageButton(this, QStringLiteral("Remove files"),
                               QStringLiteral("Remove file(s)"), "button_333_remove.png");
  repair_button_ = ImageButton(this, QStringLiteral("Repair files"),
                               QStringLiteral("Repair file(s)"), "button_332_repair.png");
  save_button_ = ImageButton(this, QStringLiteral("Save..."), QStringLiteral("Save file(s)"),
                             "button_337_save.png");
  stop_button_ =
      ImageButton(this, QStringLiteral("Stop"), QStringLiteral("Stop"), "button_334_stop.png");
  exit_button_ =
      ImageButton(this, QStringLiteral("Exit"), QStringLiteral("Exit"), "button_335_exit.png");

  destination_label_ = new CTarvosTransparentStatic(
      QStringLiteral("Please select location to save repaired file(s):"), this);
  // The caption is wider than its 290 pixels in the label font: it keeps the face and weight
  // and takes the largest size that shows it whole on one line.
  QFont caption_font = label_font_;
  while (caption_font.pixelSize() > 8 &&
         QFontMetrics(caption_font).horizontalAdvance(destination_label_->text()) > 288) {
    caption_font.setPixelSize(caption_font.pixelSize() - 1);
  }
  destination_label_->setFont(caption_font);

  // A plain text view: it lays out only the lines in sight, so a log of tens of thousands of
  // lines grows as fast as the job writes it.
  log_view_ = new QPlainTextEdit(this);
  log_view_->setReadOnly(true);
  // Nobody undoes a log: a long one would keep every line twice.
  log_view_->document()->setUndoRedoEnabled(false);
  // A long line wraps at the window's edge rather than running past it.
  log_view_->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  log_blocks_ = new FileLogBlocks(log_view_);
  // The log's lines can be selected from the keyboard as with the mouse, copied and selected
  // whole (Ctrl+C, Ctrl+A); it is never edited.
  log_view_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  QFont log_font = log_view_->font();
  log_font.setBold(true);
  log_view_->setFont(log_font);
  log_view_->setPlainText(
      QStringLiteral("Click Select files to select .zizo file(s) to repair...."));

  instruction_view_ = new QTextEdit(this);
  instruction_view_->setReadOnly(true);
  instruction_view_->setFrameStyle(QFrame::NoFrame);
  instruction_view_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  instruction_view_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  instruction_view_->viewport()->setAutoFillBackground(false);
  instruction_view_->setAttribute(Qt::WA_TranslucentBackground);
  instruction_view_->setStyleSheet(QStringLiteral("background: transparent;"));
  QFont instruction_font(QStringLiteral("Arial"));
  instruction_font.setPointSize(9);
  instruction_view_->setFont(instruction_font);
  instruction_view_->setFocusPolicy(Qt::NoFocus);
  SetInstruction(InstructionKind::Idle);

  destination_edit_ = new CXEditPrompt(this);
  destination_edit_->setFont(edit_font_);
  destination_edit_->SetPromptText(
      QStringLiteral("<Enter valid path to save repaired pptm file(s).>"));
  destination_edit_->SetPromptColour(QColor(158, 158, 158));

  browse_button_ = ImageButton(this, QStringLiteral("..."), QStringLiteral("Browse folder"),
                               "button_336_browse.png");

  file_list_->SetImages(Art("bitmap_351.png"));

  preview_box_ = new CPictureBox(this);
  preview_label_ = new CTarvosTransparentStatic(QStringLiteral("File preview:"), this);
  preview_label_->setFont(label_font_);

  extract_media_check_ = new QCheckBox(QStringLiteral("Extract Media.."), this);
  extract_media_check_->setFont(edit_font_);

  // The save group, Repair and Remove start withdrawn; Stop is hidden.

  save_enabled_ = 0;
  for (QWidget* w : std::initializer_list<QWidget*>{browse_button_, save_button_,
                                                    extract_media_check_, destination_edit_}) {
    w->setEnabled(false);
  }
  repair_enabled_ = 0;
  repair_button_->setEnabled(false);
  remove_button_->setEnabled(false);
  stop_button_->hide();
  extract_media_check_->setChecked(true);
  entries_.Clear();

  const std::string root = WorkRoot();
  if (IsOwnFolder(root)) {
    DeleteWorkRoot(*this, root);  // left behind by an earlier run
  }
  select_button_->setEnabled(true);
  select_enabled_ = 1;

  file_progress_label_ = new CTarvosTransparentStatic(QStringLiteral("File progress:"), this);
  total_progress_label_ =
      new CTarvosTransparentStatic(QStringLiteral("Total files progress:"), this);
  file_progress_label_->setFont(edit_font_);
  total_progress_label_->setFont(edit_font_);
  file_progress_ = new CEstProgressCtrl(this);
  total_progress_ = new CEstProgressCtrl(this);
  total_progress_->SetEndsNoEarlierThan(file_progress_);
  for (QWidget* w : std::initializer_list<QWidget*>{file_progress_label_, total_progress_label_,
                                                    file_progress_, total_progress_}) {
    w->hide();
  }

  file_list_->SetBackgroundPicture(Art("bitmap_352.png"));
  connect(file_list_, &CTarvosListCtrl::PreviewRequested, this,
          &CTarvosMSOfficeZIzoProjView::OnPreviewItem);
  connect(file_list_, &CTarvosListCtrl::StatusText, this, &CTarvosMSOfficeZIzoProjView::StatusText);
  connect(select_button_, &QPushButton::clicked, this, &CTarvosMSOfficeZIzoProjView::OnSelectFiles);
  connect(remove_button_, &QPushButton::clicked, this, &CTarvosMSOfficeZIzoProjView::OnRemoveFiles);
  connect(repair_button_, &QPushButton::clicked, this, &CTarvosMSOfficeZIzoProjView::OnRepairFiles);
  connect(save_button_, &QPushButton::clicked, this, &CTarvosMSOfficeZIzoProjView::OnSaveFiles);
  connect(browse_button_, &QPushButton::clicked, this,
          &CTarvosMSOfficeZIzoProjView::OnBrowseFolder);
  connect(stop_button_, &QPushButton::clicked, this, &CTarvosMSOfficeZIzoProjView::OnStop);
  connect(exit_button_, &QPushButton::clicked, this, &CTarvosMSOfficeZIzoProjView::ExitRequested);

  // Every control's text goes to the status bar while the mouse is over it.
  for (QWidget* child : findChildren<QWidget*>()) {
    if (child != file_list_ && child->parent() == this) {
      child->setMouseTracking(true);
      child->installEventFilter(this);
      // A text box gets its mouse moves on its viewport.
      if (auto* text_box = qobject_cast<QAbstractScrollArea*>(child)) {
        text_box->viewport()->setMouseTracking(true);
        text_box->viewport()->installEventFilter(this);
      }
    }
  }
}

void CTarvosMSOfficeZIzoProjView::LayOut(int w, int h) {
  const int m = h / 2;
  select_button_->setGeometry(10, 80, 100, 28);
  remove_button_->setGeometry(115, 80, 100, 28);
  repair_button_->setGeometry(220, 80, 100, 28);
  ShareCaptionFont({select_button_, remove_button_, repair_button_});
  preview_label_->setGeometry(w - 210, 95, 90, 16);
  file_list_->setGeometry(10, 113, w - 230, m - 88);
  preview_box_->setGeometry(w - 210, 113, 200, m - 88);
  destination_label_->setGeometry(10, m + 30, 290, 26);
  destination_edit_->setGeometry(305, m + 32, w - 585, 22);
  browse_button_->setGeometry(w - 275, m + 30, 50, 26);
  save_button_->setGeometry(w - 220, m + 30, 70, 26);
  extract_media_check_->setGeometry(w - 145, m + 30, 135, 26);
  stop_button_->setGeometry(w - 130, h - 40, 60, 30);
  exit_button_->setGeometry(w - 65, h - 40, 55, 30);
  instruction_view_->setGeometry(75, h - 50, 310, 45);

  // The log and the progress rows share the band below the destination row.
  const int top = m + 61;
  const bool file_row = !file_progress_label_->isHidden();
  const bool total_row = !total_progress_label_->isHidden();
  if (!file_row && !total_row) {
    log_view_->setGeometry(10, top, w - 20, h - 70 - top);
    return;
  }
  const int bottom = file_row ? h - 105 : h - 90;
  log_view_->setGeometry(10, top, w - 20, bottom - top);
  int y = bottom + 5;
  if (file_row) {
    file_progress_label_->setGeometry(10, y, 150, 18);
    file_progress_->setGeometry(165, y, w - 175, 13);
    y += 23;
  }
  if (total_row) {
    total_progress_label_->setGeometry(10, y, 150, 18);
    total_progress_->setGeometry(165, y, w - 175, 13);
  }
}

void CTarvosMSOfficeZIzoProjView::resizeEvent(QResizeEvent*) {
  LayOut(width(), height());
}

void CTarvosMSOfficeZIzoProjView::paintEvent(QPaintEvent*) {
  // Composed off screen and copied in one step, so resizing does not flicker.
  const int w = width(), h = height();
  CMemoryDC dc(this);
  dc.Image().fill(kBand);
  {
    QPainter& p = dc.Painter();
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    if (!header_.isNull())
      p.drawImage(0, 0, header_);
    if (w > 273 && !header_band_.isNull()) {
      p.drawImage(QRect(400, 0, w - 400, header_band_.height()), header_band_);
    }
    p.fillRect(QRect(QPoint(0, 72), QPoint(w - 1, h - 51)), kBand);
    if (!footer_band_.isNull()) {
      p.drawImage(QRect(0, h - 60, w, footer_band_.height()), footer_band_);
    }
    if (!footer_mark_.isNull())
      p.drawImage(0, h - 60, footer_mark_);
  }
}

// A drop is taken as a copy: a file manager told "move" may delete the originals, which the
// list only names.
void CTarvosMSOfficeZIzoProjView::dragEnterEvent(QDragEnterEvent* event) {
  event->setDropAction(Qt::CopyAction);
  event->accept();
}

void CTarvosMSOfficeZIzoProjView::dragMoveEvent(QDragMoveEvent* event) {
  event->setDropAction(Qt::CopyAction);
  event->accept();
}

void CTarvosMSOfficeZIzoProjView::dropEvent(QDropEvent* event) {
  if (!event->mimeData()->hasUrls()) {
    event->ignore();
    return;
  }
  QStringList paths;
  for (const QUrl& url : event->mimeData()->urls()) {
    if (url.isLocalFile())
      paths << url.toLocalFile();
  }
  AddDroppedFiles(paths);
  event->setDropAction(Qt::CopyAction);
  event->accept();
}

bool CTarvosMSOfficeZIzoProjView::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::MouseMove) {
    if (auto* area = qobject_cast<QAbstractScrollArea*>(watched->parent());
        area != nullptr && area->viewport() == watched) {
      watched = area;
    }
    QString text;
    if (auto* button = qobject_cast<QAbstractButton*>(watched)) {
      text = button->text();
    } else if (auto* label = qobject_cast<QLabel*>(watched)) {
      text = label->text();
    } else if (auto* edit = qobject_cast<QLineEdit*>(watched)) {
      text = edit->text();
    } else if (auto* rich = qobject_cast<QTextEdit*>(watched)) {
      text = LeadingText(rich->document(), kStatusTextLength);
    } else if (auto* plain = qobject_cast<QPlainTextEdit*>(watched)) {
      text = LeadingText(plain->document(), kStatusTextLength);
    }
    emit StatusText(text.left(kStatusTextLength));
  }
  return QWidget::eventFilter(watched, event);
}

}  // namespace zizo
