// What a drop on the window adds to the list: the presentations it names, and those a dropped
// folder holds, in name order. A folder is never a file, whatever its name.
#pragma once

#include <QString>
#include <QStringList>

namespace zizo {

// Whether `name` ends in an extension of the kinds the tool repairs (.zizo, .pptm, .pptx,
// .ppsx, .potx), in any case.
bool IsRepairableName(const QString& name);

// The files `paths` name that are regular files of those kinds, and the files of those kinds
// directly in a named folder; each once, in the order given.
QStringList RepairableFilesIn(const QStringList& paths);

}  // namespace zizo
