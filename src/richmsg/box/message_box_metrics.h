// What the parts of the message box share: its layout metrics, the rounding of the platform's
// MulDiv, the button-face colour and the "Do not show again" store.
#pragma once

#include <QApplication>
#include <QPalette>
#include <QSettings>
#include <cstdint>

#include "richmsg/gdi/colorref.h"

namespace zizo::message_box {

constexpr int kTextMargin = 14;
constexpr int kCheckBoxLeft = 10;
constexpr int kCheckBoxSize = 13;
constexpr int kButtonSpacing = 11;
constexpr int kControlMargin = 11;
constexpr int kIconPadding = 5;

inline int MulDiv(int value, int numerator, int denominator) {
  return static_cast<int>((static_cast<int64_t>(value) * numerator + denominator / 2) /
                          denominator);
}

inline ColorRef ButtonFace() {
  return FromQColor(QApplication::palette().color(QPalette::Button));
}

inline QSettings Store() {
  return QSettings(QSettings::IniFormat, QSettings::UserScope,
                   QStringLiteral("Brenlow pptm Repair"), QStringLiteral("Brenlow pptm Repair"));
}

}  // namespace zizo::message_box
