// The per-user settings of the desktop program and its visual looks.
#include "app/app_settings.h"

#include <QApplication>
#include <QSettings>
#include <QStyle>

namespace zizo {

namespace {

QSettings Store() {
  return QSettings(QSettings::IniFormat, QSettings::UserScope,
                   QStringLiteral("Brenlow pptm Repair"), QStringLiteral("Brenlow pptm Repair"));
}

struct Look {
  QColor window, button, highlight, text;
};

Look LookColours(int look) {
  switch (look) {
    case 216:  // black
      return {QColor(0x53, 0x53, 0x53), QColor(0x6A, 0x6A, 0x6A), QColor(0xE8, 0x8A, 0x2E),
              QColor(0xF2, 0xF2, 0xF2)};
    case 217:  // silver
    case 210:
    case 212:
      return {QColor(0xE9, 0xEC, 0xEF), QColor(0xDD, 0xE1, 0xE6), QColor(0x6F, 0x8F, 0xB5),
              Qt::black};
    case 218:  // aqua
    case 211:
      return {QColor(0xDE, 0xEE, 0xF2), QColor(0xCF, 0xE5, 0xEB), QColor(0x2E, 0x8C, 0xA6),
              Qt::black};
    case 215:  // blue, and the looks close to it
    case 213:
    case 214:
    default:
      return {QColor(0xE3, 0xEC, 0xF7), QColor(0xD5, 0xE3, 0xF3), QColor(0x2F, 0x6F, 0xBF),
              Qt::black};
  }
}

}  // namespace

int ReadApplicationLook() {
  QSettings store = Store();
  return store.value(QStringLiteral("Workspace/ApplicationLook"), kDefaultLook).toInt();
}

void WriteApplicationLook(int look) {
  QSettings store = Store();
  store.setValue(QStringLiteral("Workspace/ApplicationLook"), look);
}

bool ReadDeepSalvage() {
  QSettings store = Store();
  return store.value(QStringLiteral("Workspace/DeepSalvage"), true).toBool();
}

void WriteDeepSalvage(bool deep) {
  QSettings store = Store();
  store.setValue(QStringLiteral("Workspace/DeepSalvage"), deep);
}

QPalette LookPalette(int look) {
  const Look colours = LookColours(look);
  // Every role from the look, none from the desktop's scheme: the list, the log, the fields
  // and the hints are drawn over the program's own light pictures and backgrounds, and a dark
  // desktop scheme's light text would vanish on them.
  QPalette palette(colours.button, colours.window);
  palette.setColor(QPalette::Highlight, colours.highlight);
  palette.setColor(QPalette::HighlightedText, Qt::white);
  palette.setColor(QPalette::Base, Qt::white);
  palette.setColor(QPalette::AlternateBase, colours.window);
  palette.setColor(QPalette::ToolTipBase, QColor(0xFF, 0xFF, 0xE1));
  palette.setColor(QPalette::ToolTipText, Qt::black);
  palette.setColor(QPalette::Link, QColor(0x00, 0x33, 0x99));
  palette.setColor(QPalette::LinkVisited, QColor(0x55, 0x1A, 0x8B));
  palette.setColor(QPalette::BrightText, Qt::white);
  palette.setColor(QPalette::PlaceholderText, QColor(0x6D, 0x6D, 0x6D));
  // Text colours change for active and inactive windows only: disabled text stays greyed.
  for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
    palette.setColor(group, QPalette::Text, Qt::black);
    palette.setColor(group, QPalette::WindowText, colours.text);
    palette.setColor(group, QPalette::ButtonText, colours.text);
  }
  palette.setColor(QPalette::Disabled, QPalette::Text, QColor(0x80, 0x80, 0x80));
  palette.setColor(QPalette::Disabled, QPalette::Base, QColor(0xF0, 0xF0, 0xF0));
  return palette;
}

void ApplyApplicationLook(int look) {
  QApplication::setPalette(LookPalette(look));
  WriteApplicationLook(look);
}

}  // namespace zizo
