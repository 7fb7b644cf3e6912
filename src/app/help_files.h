// Where the program's help is: the compiled help file, and the same pages as HTML for desktops
// without a program for the compiled file.
#pragma once

#include <QString>
#include <QStringList>

namespace zizo {

inline constexpr const char* kHelpFileName = "Brenlow for pptm Repair.chm";

struct HelpFiles {
  QString compiled;    // the help file; empty when none was found
  QString html_index;  // the first HTML page; empty when none was found
};

// The first help file and the first HTML pages found in `folders`, in order. A folder holds the
// help file itself and the pages under help/.
HelpFiles FindHelp(const QStringList& folders);

// The folders the program's run-time data may be in: its own folder (a build), the data folder
// of an installation beside it (an installation moved elsewhere), and the data folder it was
// installed into.
QStringList DataFolders();

// True when the desktop has a program that opens the file's type.
bool DesktopCanOpen(const QString& path);

}  // namespace zizo
