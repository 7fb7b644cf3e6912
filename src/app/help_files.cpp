// Where the program's help is.
#include "app/help_files.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QProcess>
#include <QStandardPaths>

namespace zizo {

// Every folder is scanned, and the first hit of each kind is kept independently. The compiled file
// and the HTML index may therefore come from different folders, and both stay empty when nothing
// matches.
HelpFiles FindHelp(const QStringList& folders) {
  HelpFiles help;
  for (const QString& folder : folders) {
    const QString compiled = QDir(folder).filePath(QString::fromLatin1(kHelpFileName));
    const QString html_index = QDir(folder).filePath(QStringLiteral("help/index.html"));
    if (help.compiled.isEmpty() && QFileInfo(compiled).isFile()) {
      help.compiled = compiled;
    }
    if (help.html_index.isEmpty() && QFileInfo(html_index).isFile()) {
      help.html_index = html_index;
    }
  }
  return help;
}

QStringList DataFolders() {
  const QString program_folder = QCoreApplication::applicationDirPath();
  // The second entry is the data folder of an installation laid out beside the program. For a
  // program in /opt/x/bin it becomes /opt/x/share/ followed by ZIZO_DATA_NAME once the path is
  // cleaned.
  QStringList folders{program_folder, QDir::cleanPath(program_folder +
                                                      QStringLiteral("/../share/" ZIZO_DATA_NAME))};
  const QString installed = QStringLiteral(ZIZO_INSTALL_DATA_DIR);
  // The install folder is added only when the list does not already hold it, so the same folder is
  // not searched twice.
  if (!folders.contains(QDir::cleanPath(installed))) {
    folders << QDir::cleanPath(installed);
  }
  return folders;
}

bool DesktopCanOpen(const QString& path) {
  // The desktop's own answer: xdg-mime names the program that opens the type, or nothing.
  const QString xdg_mime = QStandardPaths::findExecutable(QStringLiteral("xdg-mime"));
  if (xdg_mime.isEmpty()) {
    return false;
  }
  const QString type = QMimeDatabase().mimeTypeForFile(path).name();
  QProcess query;
  query.start(xdg_mime, {QStringLiteral("query"), QStringLiteral("default"), type});
  // The query gets 3 seconds. On timeout the process is killed and reaped, and the answer is
  // false.
  if (!query.waitForFinished(3000)) {
    query.kill();
    query.waitForFinished();
    return false;
  }
  // The answer is true only when xdg-mime exits with 0 and prints a non-blank program name.
  return query.exitCode() == 0 && !query.readAllStandardOutput().trimmed().isEmpty();
}

}  // namespace zizo
