// Files handed from a later start of the program to the instance already running: the file
// manager's "Open with" starts the program once per choice, and the files belong in the window
// that is open.
#pragma once

#include <QLocalServer>
#include <QObject>
#include <QStringList>
#include <functional>

namespace zizo {

// The name of the program's single-instance guard; the hand-off socket is named after it.
inline constexpr const char* kInstanceGuardName =
    "Global\\{PPTMBRENLREP05CA3573-B449-4e0b-83F5-7FD612E378PPTMBRENLREP}";

class FileHandOff : public QObject {
 public:
  // Listens at `path` and gives each handed-over list to `receive`. The caller holds the
  // single-instance guard, so a socket left at `path` by an instance that ended is stale and
  // removed first.
  FileHandOff(const QString& path, std::function<void(const QStringList&)> receive,
              QObject* parent = nullptr);

  bool Listening() const { return server_.isListening(); }

 private:
  void TakeConnection();

  QLocalServer server_;
  std::function<void(const QStringList&)> receive_;
};

// Hands `files` to the instance listening at `path`. False when no instance of this user
// listens there or it did not take them.
bool HandFilesOver(const QString& path, const QStringList& files);

// The files named by the program's arguments (without the program name) as absolute paths;
// file URLs, as some file managers pass them, are taken as their local paths.
QStringList FilesFromArguments(const QStringList& arguments);

}  // namespace zizo
