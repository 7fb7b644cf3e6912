// The buttons of a message box: built-in captions, the standard sets, and the key under which a
// "Do not show again" answer is stored.
#include <QCoreApplication>
#include <QFileInfo>

#include "richmsg/box/message_box_metrics.h"
#include "richmsg/box/rich_message_box.h"

namespace zizo {

using namespace message_box;

// English captions for the standard button ids and for two text ids that are not buttons; Caption
// falls back to this only after custom captions and overrides, and an unknown id gives an empty
// string.
QString BuiltInCaption(int id) {
  switch (id) {
    case kIdOk:
      return QStringLiteral("OK");
    case kIdCancel:
      return QStringLiteral("Cancel");
    case kIdAbort:
      return QStringLiteral("Abort");
    case kIdRetry:
      return QStringLiteral("Retry");
    case kIdIgnore:
      return QStringLiteral("Ignore");
    case kIdYes:
      return QStringLiteral("Yes");
    case kIdNo:
      return QStringLiteral("No");
    case kIdHelp:
      return QStringLiteral("Help");
    case kIdTryAgain:
      return QStringLiteral("Try again");
    case kIdContinue:
      return QStringLiteral("Continue");
    case kIdSkip:
      return QStringLiteral("Skip");
    case kIdSkipAll:
      return QStringLiteral("Skip all");
    case kIdIgnoreAll:
      return QStringLiteral("Ignore all");
    case kIdYesToAll:
      return QStringLiteral("Yes to all");
    case kIdNoToAll:
      return QStringLiteral("No to all");
    case kIdReport:
      return QStringLiteral("Report");
    case kIdLess:
      // The "Less" id carries the caption shown while the extra area is open; ToggleMoreInfo
      // switches the More button between these two captions.
      return QStringLiteral("<< More");
    case kIdMore:
      return QStringLiteral("More >>");
    case kCaptionCheckBox:
      return QStringLiteral("Do not show again");
    case kCaptionCountdown:
      // An override in button_captions replaces this format too; it must keep %s and %d, or
      // CountdownTitle leaves the caption or the count out.
      return QStringLiteral("%s (%d seconds remaining)");
    default:
      return {};
  }
}

// Carriage returns are dropped first so both line endings split the same way; empty lines are
// skipped and at most four captions are kept, one per custom id. Example: "Save\r\n\r\nDiscard\n"
// gives Save and Discard.
QStringList CustomCaptions(const RichMessageBoxParams& params) {
  QString lines = params.custom_buttons;
  lines.remove(QLatin1Char('\r'));
  QStringList captions;
  for (const QString& line : lines.split(QLatin1Char('\n'))) {
    if (line.isEmpty())
      continue;
    if (captions.size() == 4)
      break;
    captions << line;
  }
  return captions;
}

// The order of ids is the left-to-right order of the buttons and the order the default-button bits
// count into. Custom captions replace the standard set chosen by the low four bits of style;
// *close_allowed is set only for standard sets that contain OK or Cancel.
QVector<int> ButtonsFor(const RichMessageBoxParams& params, bool has_owner, bool* close_allowed) {
  QVector<int> ids;
  const int set = static_cast<int>(params.style & 0xF);
  *close_allowed = false;
  if (!params.custom_buttons.isEmpty()) {
    const qsizetype count = CustomCaptions(params).size();
    for (int i = 0; i < count; ++i)
      ids.append(kIdCustom1 + i);
  } else {
    const bool yes_all = params.style & kRmbYesToAll, no_all = params.style & kRmbNoToAll;
    // Yes to all and No to all follow their own answer only when their style bits are set; set 4
    // with both bits gives Yes, Yes to all, No, No to all.
    auto yes_no = [&] {
      ids.append(kIdYes);
      if (yes_all)
        ids.append(kIdYesToAll);
      ids.append(kIdNo);
      if (no_all)
        ids.append(kIdNoToAll);
    };
    switch (set) {
      case 0:
        ids = {kIdOk};
        *close_allowed = true;
        break;
      case 1:
        ids = {kIdOk, kIdCancel};
        break;
      case 2:
        ids = {kIdAbort, kIdRetry, kIdIgnore};
        break;
      case 3:
        yes_no();
        ids.append(kIdCancel);
        break;
      case 4:
        yes_no();
        break;
      case 5:
        ids = {kIdRetry, kIdCancel};
        break;
      case 6:
        ids = {kIdCancel, kIdTryAgain, kIdContinue};
        break;
      case 7:
        ids = {kIdContinue, kIdAbort};
        break;
      case 8:
        ids = {kIdSkip, kIdSkipAll, kIdCancel};
        break;
      case 9:
        ids = {kIdIgnore, kIdIgnoreAll, kIdCancel};
        break;
      // Sets 10 to 15 add no standard buttons, so only Help, Report or More below can appear.
      default:
        break;
    }
    if (set == 1 || set == 3 || set == 5 || set == 6 || set == 8 || set == 9)
      *close_allowed = true;
  }
  if (params.style & kMbHelp)
    ids.append(kIdHelp);
  // Report is offered only with an owner, because Press sends the report event to the owner.
  if (params.report_message != 0 && has_owner)
    ids.append(kIdReport);
  if (!params.more_info_text.isEmpty())
    ids.append(kIdMore);
  return ids;
}

QString SuppressKey(const RichMessageBoxParams& params) {
  const QString program = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
  const QString key =
      params.suppress_company.isEmpty()
          ? QStringLiteral("Software/%1/VeloMessageBox").arg(program)
          : QStringLiteral("Software/%1/%2/VeloMessageBox").arg(params.suppress_company, program);
  return key + QStringLiteral("/%1%2").arg(params.suppress_module).arg(params.suppress_line);
}

}  // namespace zizo
