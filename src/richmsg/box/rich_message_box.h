// The message box service: every message of the system in a painted dialog of its own, its
// text rendered from markup over a fill effect, with standard or custom buttons, count-downs,
// a "Do not show again" check box and an optional "more information" area.
#pragma once

#include <QDialog>
#include <QImage>
#include <QMap>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QVector>
#include <memory>

#include "richmsg/gdi/colorref.h"

class QCheckBox;
class QLabel;
class QPushButton;

namespace zizo {
class DeviceContext;
}

namespace zizo {

class CVeloHtmlDrawer;

struct AreaStyle {
  int separator = 0;        // 0 none, 1 etched, 2 black line, 3 white line
  int separator_align = 0;  // 0 left, 1 right, 2 centre
  QString separator_text;
  int fill_effect = -1;
  ColorRef start = 0, mid = 0, end = 0;  // the button face colour when the record is made
  AreaStyle();
};

struct RichMessageBoxParams {
  QWidget* owner = nullptr;
  QString caption;
  QString suppress_module;
  QString suppress_company;
  int suppress_line = 0;
  unsigned report_message = 0;
  AreaStyle background_area;
  int header_height = 0;
  QString header_text;
  AreaStyle header_area;
  QString text;
  int button_align = 2;
  uint32_t style = 0x30;
  AreaStyle control_area;
  QString more_info_text;
  AreaStyle more_info_area;
  int timeout_seconds = 0;
  int disable_seconds = 0;
  bool countdown_in_caption = false;
  unsigned help_context = 0;
  QString custom_buttons;
  QString check_box_text;
  QMap<int, QString> button_captions;
  QImage user_icon;  // the icon of kMbUserIcon
};

// Style bits beyond the standard button sets and icons.
inline constexpr uint32_t kMbUserIcon = 0x80;
inline constexpr uint32_t kMbHelp = 0x4000;
inline constexpr uint32_t kMbSetForeground = 0x10000;
inline constexpr uint32_t kMbTopmost = 0x40000;
inline constexpr uint32_t kMbRight = 0x80000;
inline constexpr uint32_t kRmbCheckBox = 0x1000000;
inline constexpr uint32_t kRmbCheckBoxChecked = 0x2000000;
inline constexpr uint32_t kRmbCheckBoxBelow = 0x4000000;
inline constexpr uint32_t kRmbYesToAll = 0x8000000;
inline constexpr uint32_t kRmbNoToAll = 0x10000000;
inline constexpr uint32_t kRmbNoSound = 0x40000000;

// Button identifiers (also the results).
enum RmbButton : int {
  kIdOk = 1,
  kIdCancel = 2,
  kIdAbort = 3,
  kIdRetry = 4,
  kIdIgnore = 5,
  kIdYes = 6,
  kIdNo = 7,
  kIdHelp = 9,
  kIdTryAgain = 10,
  kIdContinue = 11,
  kIdSkip = 14,
  kIdSkipAll = 15,
  kIdIgnoreAll = 16,
  kIdYesToAll = 19,
  kIdNoToAll = 20,
  kIdReport = 21,
  kIdCustom1 = 23,
  kIdLess = 30,
  kIdMore = 31,
};

// Caption keys that are not buttons: the check box's label and the title's count-down format.
inline constexpr int kCaptionCheckBox = 0x1000000;
inline constexpr int kCaptionCountdown = static_cast<int>(0x80000000u);

// The built-in English caption of a button or caption key.
QString BuiltInCaption(int id);

// The captions of the custom buttons of `params`: its non-empty lines, at most four.
QStringList CustomCaptions(const RichMessageBoxParams& params);

// The buttons of `params` in order, and whether Escape and the close box may end the box.
QVector<int> ButtonsFor(const RichMessageBoxParams& params, bool has_owner, bool* close_allowed);

// The "Do not show again" store: the settings key and value name of `params`.
QString SuppressKey(const RichMessageBoxParams& params);

class CVeloMessageBoxTemplate : public QDialog {
  Q_OBJECT

 public:
  explicit CVeloMessageBoxTemplate(const RichMessageBoxParams& params);
  ~CVeloMessageBoxTemplate() override;

  const QVector<int>& ButtonIds() const { return button_ids_; }
  QPushButton* ButtonFor(int id) const;
  QCheckBox* CheckBox() const { return check_box_; }
  bool CloseAllowed() const { return close_allowed_; }
  QSize ButtonSize() const { return button_size_; }
  int Countdown() const { return countdown_; }
  QString MessageMarkup() const { return message_markup_; }
  CVeloHtmlDrawer& Header() const { return *header_; }
  CVeloHtmlDrawer& Message() const { return *message_; }
  CVeloHtmlDrawer& MoreInfo() const { return *more_; }
  int HeaderHeight() const { return header_height_; }
  int MoreInfoHeight() const { return more_height_; }
  bool Expanded() const { return expanded_; }
  // Ends the box as a click on button `id` would.
  void Press(int id);
  // One tick of the count-down timer.
  void Tick();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void reject() override;

 private:
  void Build();
  // The whole box as it looks now: background, separators and the three text areas.
  QImage Paint();
  void LayoutButtons();
  void DrawBackground(DeviceContext& dc);
  void DrawSeparator(DeviceContext& dc, const AreaStyle& area, int y);
  void ToggleMoreInfo();
  QString Caption(int id) const;
  // The title while a disabled count-down shows in it: the count-down format with the caption
  // and the seconds left.
  QString CountdownTitle() const;
  // Whether the default button shows its count ("OK = 3"): not when the count is in the title.
  bool CountsOnButton() const;
  // The close box: only where the box may be closed, and not while a disabled count-down runs
  // in the title or with Cancel as the default.
  bool CloseBoxShown() const;
  // The text areas the mouse is offered to, in the order header, message, more information
  // (while shown).
  QVector<CVeloHtmlDrawer*> PresentAreas() const;

  RichMessageBoxParams params_;
  std::unique_ptr<CVeloHtmlDrawer> header_;
  std::unique_ptr<CVeloHtmlDrawer> message_;
  std::unique_ptr<CVeloHtmlDrawer> more_;
  int header_height_ = 0;
  int more_height_ = 0;
  bool expanded_ = false;
  QString message_markup_;
  QVector<int> button_ids_;
  QVector<QPushButton*> buttons_;
  QCheckBox* check_box_ = nullptr;
  QLabel* check_label_ = nullptr;
  QSize button_size_;
  QSize message_size_;
  int message_height_ = 0;
  int control_height_ = 0;
  int default_index_ = 0;
  QString default_caption_;
  bool close_allowed_ = false;
  int countdown_ = 0;
  QTimer timer_;
  struct PaintKey {
    QSize size;
    int header_hover = -2, message_hover = -2, more_hover = -2;
    bool expanded = false;
    bool operator==(const PaintKey&) const = default;
  };
  QImage painted_;  // the last paint, shown again while its key holds
  PaintKey painted_key_;
};

// Shows the box for `params` and returns the identifier of the button that closed it, or a
// stored "Do not show again" answer.
int RichMessageBoxIndirect(const RichMessageBoxParams& params);

// Shows `box` and waits for its answer in a local event loop that leaves every window usable:
// how a box without an owner is run. Returns the box's result.
int RunWithoutBlocking(QDialog& box);

// The short form every message of the program uses: title "Brenlow pptm Repair" over the
// peach-orange bump background.
int RichAppMessageBox(QWidget* owner, const QString& text, uint32_t style);
RichMessageBoxParams AppMessageBoxParams(QWidget* owner, const QString& text, uint32_t style);

}  // namespace zizo
