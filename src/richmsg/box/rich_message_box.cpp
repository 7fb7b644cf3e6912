// The message box service.
#include "richmsg/box/rich_message_box.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QSettings>
#include <QStyle>
#include <QUrl>

#include "richmsg/box/message_box_metrics.h"
#include "richmsg/gdi/velo_draw_manager.h"
#include "richmsg/html/velo_html_drawer.h"

namespace zizo {

using namespace message_box;

namespace {

// The width a window needs for `title` in its title bar, with room for the frame's icon and close
// box, so that a narrow box does not cut its caption.
int TitleBarWidth(const QString& title) {
  QFont font = QApplication::font();
  font.setBold(true);
  return QFontMetrics(font).horizontalAdvance(title) + 96;
}

}  // namespace

// All three gradient stops start in the button-face colour, so an area given only a fill effect
// still has defined colours.
AreaStyle::AreaStyle() : start(ButtonFace()), mid(ButtonFace()), end(ButtonFace()) {}

CVeloMessageBoxTemplate::CVeloMessageBoxTemplate(const RichMessageBoxParams& params)
    : QDialog(params.owner),
      params_(params),
      header_(std::make_unique<CVeloHtmlDrawer>()),
      message_(std::make_unique<CVeloHtmlDrawer>()),
      more_(std::make_unique<CVeloHtmlDrawer>()) {
  // An empty caption takes the owner window's title, and "Error" when that is empty too.
  if (params_.caption.isEmpty()) {
    params_.caption = params_.owner ? params_.owner->window()->windowTitle() : QString();
    if (params_.caption.isEmpty())
      params_.caption = QStringLiteral("Error");
  }
  if (!params_.owner)
    setWindowModality(Qt::NonModal);  // no owner: the main window stays usable
  // A title and a close box, nothing to minimise or maximise; Build() takes the close box away
  // where the box may not be closed.
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                 Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
  // Any redraw request from a drawer schedules a repaint of the whole dialog; paintEvent renders
  // again only when its key has changed.
  for (CVeloHtmlDrawer* drawer : {header_.get(), message_.get(), more_.get()}) {
    drawer->SetRedrawTarget([this](int) { update(); });
  }
  // Moves without a pressed button reach mouseMoveEvent only with tracking on, which the hover
  // cursor over links needs.
  setMouseTracking(true);
  // Build sets countdown_, so the timer can only be started after it.
  Build();
  connect(&timer_, &QTimer::timeout, this, &CVeloMessageBoxTemplate::Tick);
  if (countdown_ > 0)
    timer_.start(1000);
}

CVeloMessageBoxTemplate::~CVeloMessageBoxTemplate() = default;

// Order of choice: a custom caption for the four custom ids, then an override from
// button_captions, then check_box_text for the check box, then the built-in text. A custom id past
// the captions given yields an empty string.
QString CVeloMessageBoxTemplate::Caption(int id) const {
  if (id >= kIdCustom1 && id < kIdCustom1 + 4) {
    return CustomCaptions(params_).value(id - kIdCustom1);
  }
  const QString over = params_.button_captions.value(id);
  if (!over.isEmpty())
    return over;
  if (id == kCaptionCheckBox && !params_.check_box_text.isEmpty())
    return params_.check_box_text;
  return BuiltInCaption(id);
}

// Example: caption "Save" and 5 seconds with the built-in format give "Save (5 seconds
// remaining)". The caption goes in last through a placeholder, so a %d inside the caption itself
// is not replaced by the count.
QString CVeloMessageBoxTemplate::CountdownTitle() const {
  // The format is C-style: its first %s takes the caption, its first %d the count.
  QString title = Caption(kCaptionCountdown);
  const int text_at = static_cast<int>(title.indexOf(QStringLiteral("%s")));
  if (text_at >= 0)
    title.replace(text_at, 2, QStringLiteral("\x01"));
  const int count_at = static_cast<int>(title.indexOf(QStringLiteral("%d")));
  if (count_at >= 0)
    title.replace(count_at, 2, QString::number(countdown_));
  return title.replace(QStringLiteral("\x01"), params_.caption);
}

// A running timeout always shows its count on the default button; a disable delay shows it there
// only when the caption does not carry it.
bool CVeloMessageBoxTemplate::CountsOnButton() const {
  return params_.timeout_seconds > 0 ||
         (params_.disable_seconds > 0 && !params_.countdown_in_caption);
}

// During a disable delay the close box is hidden when the caption carries the count or Cancel is
// the default, so the box cannot be dismissed before the delay ends; Tick shows it again
// afterwards.
bool CVeloMessageBoxTemplate::CloseBoxShown() const {
  if (!close_allowed_)
    return false;
  if (countdown_ > 0 && params_.disable_seconds > 0) {
    const bool cancel_default =
        default_index_ < button_ids_.size() && button_ids_[default_index_] == kIdCancel;
    return !(params_.countdown_in_caption || cancel_default);
  }
  return true;
}

void CVeloMessageBoxTemplate::Build() {
  // The icon beside the text: the platform's standard icons at the icon size.
  const int icon_kind = static_cast<int>(params_.style & 0xF0);
  QStyle::StandardPixmap pixmap = QStyle::SP_MessageBoxInformation;
  bool has_icon = true;
  switch (icon_kind) {
    case 0x10:
      pixmap = QStyle::SP_MessageBoxCritical;
      break;
    case 0x20:
      pixmap = QStyle::SP_MessageBoxQuestion;
      break;
    case 0x30:
      pixmap = QStyle::SP_MessageBoxWarning;
      break;
    case 0x40:
      pixmap = QStyle::SP_MessageBoxInformation;
      break;
    default:
      has_icon = false;
  }
  const bool user_icon = icon_kind == kMbUserIcon && !params_.user_icon.isNull();
  QString markup = params_.text;
  if (params_.style & kMbRight)
    markup = QStringLiteral("<right>%1</right>").arg(markup);
  const int icon_size = style()->pixelMetric(QStyle::PM_MessageBoxIconSize);
  // Icon and text go in a two-cell table so the text wraps beside the icon; the image is
  // registered with the drawer and named by its hexadecimal handle. A box with no text shows no
  // icon.
  if ((has_icon || user_icon) && !markup.isEmpty()) {
    const QImage icon = user_icon
                            ? params_.user_icon.scaled(icon_size, icon_size, Qt::KeepAspectRatio,
                                                       Qt::SmoothTransformation)
                            : style()->standardIcon(pixmap).pixmap(icon_size, icon_size).toImage();
    const quintptr handle = CVeloHtmlDrawer::RegisterImage(icon);
    markup = QStringLiteral(
                 "<table cellpadding=%1><tr><td width=%2><icon "
                 "handle=0x%3></td><td>%4</td></tr></table>")
                 .arg(kIconPadding)
                 .arg(icon_size)
                 .arg(QString::number(handle, 16).toUpper())
                 .arg(markup);
  }
  message_markup_ = markup;

  // Sizing.
  int width = 0, height = 0;
  // A 1x1 image gives a device context used only for measuring.
  QImage scratch(1, 1, QImage::Format_RGB32);
  DeviceContext measure_dc(&scratch);
  const QFontMetrics text_metrics(font());
  // A header_height of zero means no header; any other value is a minimum that grows to fit the
  // text plus margins.
  if (params_.header_height != 0) {
    header_height_ = params_.header_height;
    if (!params_.header_text.isEmpty()) {
      const QSize header = header_->Measure(measure_dc, params_.header_text);
      width = std::max(width, header.width() + 2 * kTextMargin);
      header_height_ = std::max(header_height_, header.height() + 2 * kTextMargin);
    }
    if (params_.header_area.separator != 0) {
      width =
          std::max(width, text_metrics.horizontalAdvance(params_.header_area.separator_text) + 10);
    }
    height += header_height_;
  }
  if (!markup.isEmpty()) {
    message_size_ = message_->Measure(measure_dc, markup);
    message_height_ = message_size_.height() + 2 * kTextMargin;
    width = std::max(width, message_size_.width() + 2 * kTextMargin);
    height += message_height_;
  }
  if (!params_.more_info_text.isEmpty()) {
    const QSize more = more_->Measure(measure_dc, params_.more_info_text);
    more_height_ = more.height() + 2 * kTextMargin;
    width = std::max(width, more.width() + 2 * kTextMargin);  // not added: the box starts collapsed
  }
  // The single margin is doubled when the band has its own fill or separator. Example: 11 doubled
  // is 22; a check box adds 11 + 13 for 46, before the button height is added.
  control_height_ = kControlMargin;
  if (params_.control_area.fill_effect >= 0 || params_.control_area.separator != 0)
    control_height_ *= 2;
  if (params_.control_area.separator != 0) {
    width =
        std::max(width, text_metrics.horizontalAdvance(params_.control_area.separator_text) + 10);
  }
  const QFontMetrics metrics(font());
  if (params_.style & kRmbCheckBox) {
    control_height_ += kControlMargin + kCheckBoxSize;
    const QString label = Caption(kCaptionCheckBox);
    width = std::max(width, metrics.horizontalAdvance(label) + 2 * kCheckBoxLeft + 20);
    check_box_ = new QCheckBox(this);
    check_box_->setFixedSize(kCheckBoxSize, kCheckBoxSize);
    check_box_->setChecked(params_.style & kRmbCheckBoxChecked);
    check_label_ = new QLabel(label, this);
  }
  button_ids_ = ButtonsFor(params_, params_.owner != nullptr, &close_allowed_);
  // Bits 8 to 11 of style give the default button's index; an index past the buttons falls back to
  // the first.
  default_index_ = static_cast<int>((params_.style >> 8) & 0xF);
  if (default_index_ >= button_ids_.size())
    default_index_ = 0;
  int bw = 0, bh = 0;
  for (int id : button_ids_) {
    QString caption = Caption(id);
    QSize text = metrics.size(Qt::TextSingleLine, caption);
    if (id == kIdMore) {
      // More is sized for the wider of its two captions, so the toggled caption fits the same
      // button.
      text = text.expandedTo(metrics.size(Qt::TextSingleLine, Caption(kIdLess)));
    }
    // The widest and tallest captions are scaled by 80/45 and 23/13 with rounding, then raised to
    // at least 80 by 23. Example: a caption 90 wide and 13 tall gives 160 by 23.
    bw = std::max(bw, MulDiv(text.width(), 80, 45));
    bh = std::max(bh, MulDiv(text.height(), 23, 13));
  }
  // When both are set, the timeout replaces the disable delay as the count.
  countdown_ = params_.disable_seconds > 0 ? params_.disable_seconds : 0;
  if (params_.timeout_seconds > 0)
    countdown_ = params_.timeout_seconds;
  for (int i = 0; i < button_ids_.size(); ++i) {
    const int id = button_ids_[i];
    auto* button = new QPushButton(Caption(id), this);
    // The focused button looks and acts as the default one, so that after Tab the user sees
    // which button Enter presses.
    button->setAutoDefault(true);
    const bool is_default = i == default_index_;
    // With the count in the caption, every button but Help starts disabled; Tick enables them when
    // the count ends.
    if (id != kIdHelp && params_.disable_seconds > 0 && params_.countdown_in_caption)
      button->setEnabled(false);
    if (is_default) {
      default_caption_ = button->text();
      // During a disable delay the button is not made default, so Enter cannot press it before
      // Tick makes it default.
      button->setDefault(params_.disable_seconds <= 0);
      if (countdown_ > 0) {
        if (CountsOnButton())
          button->setText(QStringLiteral("%1 = %2").arg(default_caption_).arg(countdown_));
        if (params_.disable_seconds > 0)
          button->setEnabled(false);
      }
      button->setFocus();
    }
    connect(button, &QPushButton::clicked, this, [this, id] { Press(id); });
    buttons_.append(button);
  }
  button_size_ = QSize(std::max(bw, 80), std::max(bh, 23));
  const int n = static_cast<int>(button_ids_.size());
  width = std::max(width, n * (button_size_.width() + kButtonSpacing) + kButtonSpacing);
  control_height_ += button_size_.height();
  height += control_height_;

  QString title = params_.caption;
  if (params_.disable_seconds > 0 && params_.countdown_in_caption) {
    title = CountdownTitle();
  }
  width = std::max(width, TitleBarWidth(title));
  setFixedSize(width, height);
  setWindowTitle(title);
  setWindowFlag(Qt::WindowCloseButtonHint, CloseBoxShown());
  setWindowFlag(Qt::WindowStaysOnTopHint, params_.style & kMbTopmost);
  LayoutButtons();
}

// The row sits at the bottom, aligned left (0), right (1) or centred by button_align, and moves
// above the check box when that goes below. Each button starts 10 into its slot, 10 narrower and 6
// shorter; the next slot starts button width + 1 further. Example: width 80 at x 11 puts a button
// at 21 to 91 and the next slot at 92.
void CVeloMessageBoxTemplate::LayoutButtons() {
  const int n = static_cast<int>(buttons_.size());
  const int row = n * (button_size_.width() + kButtonSpacing) - kButtonSpacing;
  int x = params_.button_align == 0   ? kButtonSpacing
          : params_.button_align == 1 ? width() - kButtonSpacing - row
                                      : (width() - row) / 2;
  int y = height() - kControlMargin - button_size_.height();
  if ((params_.style & kRmbCheckBox) && (params_.style & kRmbCheckBoxBelow))
    y -= kCheckBoxSize + kControlMargin;
  for (QPushButton* button : buttons_) {
    button->setGeometry(x + 10, y, button_size_.width() - 10, button_size_.height() - 6);
    x += button_size_.width() + 1;
  }
  if (check_box_) {
    // Below the buttons the check box sits on the bottom margin; otherwise it is one button height
    // and margin higher.
    int cy = height() - kControlMargin - kCheckBoxSize;
    if (!(params_.style & kRmbCheckBoxBelow))
      cy -= button_size_.height() + kControlMargin;
    check_box_->move(kCheckBoxLeft, cy);
    check_label_->move(kCheckBoxLeft + kCheckBoxSize + kCheckBoxSize / 2, cy);
  }
}

QPushButton* CVeloMessageBoxTemplate::ButtonFor(int id) const {
  const int index = static_cast<int>(button_ids_.indexOf(id));
  return index >= 0 ? buttons_[index] : nullptr;
}

// The fixed size grows or shrinks by more_height_; expanded_ is part of paintEvent's key, so the
// next paint renders the box again.
void CVeloMessageBoxTemplate::ToggleMoreInfo() {
  expanded_ = !expanded_;
  setFixedSize(width(), height() + (expanded_ ? more_height_ : -more_height_));
  if (QPushButton* more = ButtonFor(kIdMore)) {
    more->setText(Caption(expanded_ ? kIdLess : kIdMore));
  }
  update();
}

void CVeloMessageBoxTemplate::mouseMoveEvent(QMouseEvent* event) {
  // Each present area is asked in turn; the first that sets a link cursor ends the asking.
  const QPoint point = event->position().toPoint();
  bool on_link = false;
  for (CVeloHtmlDrawer* area : PresentAreas()) {
    if (area->TrackCursor(point)) {
      on_link = true;
      break;
    }
  }
  setCursor(on_link ? Qt::PointingHandCursor : Qt::ArrowCursor);
  QDialog::mouseMoveEvent(event);
}

void CVeloMessageBoxTemplate::mousePressEvent(QMouseEvent* event) {
  // A click is offered to all three areas.
  if (event->button() == Qt::LeftButton) {
    const QPoint point = event->position().toPoint();
    for (CVeloHtmlDrawer* area : PresentAreas()) {
      const int link = area->LinkAt(point);
      if (link >= 0)
        area->FollowLink(link);
    }
  }
  QDialog::mousePressEvent(event);
}

// Only areas with a height take part, and the more area only while expanded, so links that are not
// shown do not react.
QVector<CVeloHtmlDrawer*> CVeloMessageBoxTemplate::PresentAreas() const {
  QVector<CVeloHtmlDrawer*> areas;
  if (header_height_ != 0)
    areas.append(header_.get());
  if (message_height_ != 0)
    areas.append(message_.get());
  if (more_height_ != 0 && expanded_)
    areas.append(more_.get());
  return areas;
}

void CVeloMessageBoxTemplate::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) {
    // Escape is the cautious answer: Cancel where there is one, else No (a question never
    // goes on with Yes because a key was pressed to get away from it).
    if (!close_allowed_ && ButtonFor(kIdNo) != nullptr) {
      done(kIdNo);
      return;
    }
    reject();
    return;
  }
  // Enter presses the button that has the focus, which is the default one only at first: after
  // Tab to "No", Enter must answer No.
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    auto* focused = qobject_cast<QPushButton*>(focusWidget());
    // Only the box's own buttons are pressed here; a disabled one takes the Enter without
    // answering, so QDialog does not press another button instead.
    if (focused != nullptr && buttons_.contains(focused)) {
      if (focused->isEnabled())
        focused->click();
      return;
    }
  }
  QDialog::keyPressEvent(event);
}

// Escape and the close box both end here; without close_allowed_ the box stays open and gives no
// answer.
void CVeloMessageBoxTemplate::reject() {
  if (close_allowed_)
    done(kIdCancel);  // Escape and the close box only where allowed
}

void CVeloMessageBoxTemplate::closeEvent(QCloseEvent* event) {
  // A non-zero result means done() has already answered, so the close goes through; otherwise the
  // close box is handled like Escape.
  if (result() != 0) {
    QDialog::closeEvent(event);
    return;
  }
  event->ignore();
  reject();
}

// Help, Report and More or Less act without closing; any other id ends the box with that id, plus
// the check box bit when checked.
void CVeloMessageBoxTemplate::Press(int id) {
  if (id == kIdHelp) {
    // The program's help file beside it; the box stays open.
    QDesktopServices::openUrl(QUrl::fromLocalFile(QCoreApplication::applicationDirPath() +
                                                  QStringLiteral("/Brenlow for pptm Repair.chm")));
    return;
  }
  if (id == kIdReport) {
    if (params_.report_message != 0 && params_.owner) {
      // report_message is used as an event type and sent synchronously to the owner.
      QEvent report(static_cast<QEvent::Type>(params_.report_message));
      QCoreApplication::sendEvent(params_.owner, &report);
    }
    return;
  }
  if (id == kIdMore || id == kIdLess) {
    ToggleMoreInfo();
    return;
  }
  timer_.stop();
  int result = id;
  if (check_box_ && check_box_->isChecked()) {
    // The check box's bit is reported whenever it is checked; the stored value stays non-zero.
    result |= static_cast<int>(kRmbCheckBoxChecked);
    if (!params_.suppress_module.isEmpty()) {
      QSettings store = Store();
      // RichMessageBoxIndirect later returns this stored value without showing the box.
      store.setValue(SuppressKey(params_), result);
    }
  }
  done(result);
}

// Runs each second while the timer runs. Example: a 3-second disable delay shows 2, then 1, then
// at 0 enables the buttons and makes the default one default; a 3-second timeout presses the
// default button at 0.
void CVeloMessageBoxTemplate::Tick() {
  if (countdown_ > 0)
    --countdown_;
  QPushButton* def = buttons_.isEmpty() ? nullptr : buttons_[default_index_];
  if (countdown_ > 0) {
    if (params_.disable_seconds > 0 && params_.countdown_in_caption) {
      setWindowTitle(CountdownTitle());
    } else if (def) {
      def->setText(QStringLiteral("%1 = %2").arg(default_caption_).arg(countdown_));
    }
    return;
  }
  timer_.stop();
  if (params_.disable_seconds > 0) {
    if (params_.countdown_in_caption) {
      setWindowTitle(params_.caption);
      for (QPushButton* b : buttons_)
        b->setEnabled(true);
    } else if (def) {
      def->setText(default_caption_);
    }
    if (def) {
      def->setEnabled(true);
      def->setDefault(true);
    }
    // The close box is added only when the rules now allow it and it is not already there.
    if (CloseBoxShown() && !(windowFlags() & Qt::WindowCloseButtonHint)) {
      const bool shown = isVisible();
      setWindowFlag(Qt::WindowCloseButtonHint, true);  // hides a shown window: show it again
      if (shown)
        show();
    }
  } else if (params_.timeout_seconds > 0 && def) {
    def->setText(default_caption_);
    // The timeout answers through Press, so the check box bit and the stored answer are handled as
    // for a click.
    Press(button_ids_[default_index_]);
  }
}

}  // namespace zizo
