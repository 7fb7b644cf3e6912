// The dialogs and message boxes the view opens, behind one seam so tests can answer them.
#pragma once

#include <QFileDialog>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>

#include "jobs/view_ops.h"

namespace zizo {

struct UiSeams {
  // The open-file dialog: full paths, empty when cancelled.
  std::function<QStringList(QWidget* parent)> open_files;
  // The folder browser: the chosen folder, empty when cancelled.
  std::function<QString(QWidget* parent)> pick_folder;
  // The message box: owner (may be null), text, style 0x40 or 0x24; returns 1, 2, 6 or 7.
  std::function<int(QWidget* owner, const QString& text, uint32_t style)> message_box;
  // The file the log is saved into: a full path, empty when cancelled.
  std::function<QString(QWidget* parent)> pick_log_file;
  // Asks what a save does with the file at `path` that it would replace.
  std::function<ExistingChoice(QWidget* parent, const QString& path)> ask_existing;
  // Called on the helper thread just before work folders are deleted; tests make deleting
  // slow with it. May be empty.
  std::function<void()> before_deleting;
};

// Real dialogs and the painted message box titled "Brenlow pptm Repair".
UiSeams DesktopSeams();

// The folder Select files chose from last (kept in the settings), and keeping it.
QString LastFolder();
void RememberFolder(const QString& folder);

// The dialog of Select files, not yet shown: several presentations (.zizo, .pptm, .pptx, .ppsx,
// .potx in any case), opening in the folder chosen from last, three quarters of the window of
// `parent` and centred over it, the names' column as wide as the others leave.
std::unique_ptr<QFileDialog> MakeOpenFilesDialog(QWidget* parent);

// The folder browser of "...", not yet shown: folders only, sized and centred like the above.
std::unique_ptr<QFileDialog> MakePickFolderDialog(QWidget* parent);

// A plain platform message box with the same answers, for the few notices that do not use the
// painted box: information (0x40, OK; Escape and the close box give 2) or question (0x24,
// Yes/No; Escape answers No, and there is no close box).
int PlainMessageBox(QWidget* owner, const QString& text, uint32_t style);

}  // namespace zizo
