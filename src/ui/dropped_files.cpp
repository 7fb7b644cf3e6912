// What a drop on the window adds to the list.
#include "ui/dropped_files.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>

namespace zizo {

// The test is on the end of the name only and includes the dot, so "Deck.PPTX" passes while
// "deck.pptx.bak" and "deckpptx" do not.
bool IsRepairableName(const QString& name) {
  for (const char* extension : {".zizo", ".pptm", ".pptx", ".ppsx", ".potx"}) {
    if (name.endsWith(QLatin1String(extension), Qt::CaseInsensitive))
      return true;
  }
  return false;
}

QStringList RepairableFilesIn(const QStringList& paths) {
  QStringList files;
  QSet<QString> seen;
  // Files are keyed by absolute path, so a file named twice, or both directly and through its
  // folder, is listed once, at its first place.
  auto add = [&](const QFileInfo& file) {
    const QString path = file.absoluteFilePath();
    if (file.isFile() && IsRepairableName(file.fileName()) && !seen.contains(path)) {
      seen.insert(path);
      files << path;
    }
  };
  for (const QString& path : paths) {
    const QFileInfo info(path.trimmed());
    // Only the folder's own files are taken, hidden ones included, sorted by name; subfolders are
    // not entered.
    if (info.isDir()) {
      const QFileInfoList inside =
          QDir(info.absoluteFilePath())
              .entryInfoList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
      for (const QFileInfo& file : inside)
        add(file);
    } else {
      add(info);
    }
  }
  return files;
}

}  // namespace zizo
