// The question a save asks before it would replace a file of the destination: Replace, Keep
// both or Cancel, with "Do this for all". Escape and the close box cancel.
#pragma once

#include <QMessageBox>
#include <QString>
#include <QWidget>
#include <memory>

#include "jobs/view_ops.h"

namespace zizo {

// The box for the file at `path`, not yet shown. Keep both is the default button: it loses
// nothing.
std::unique_ptr<QMessageBox> MakeExistingFileQuestion(QWidget* parent, const QString& path);

// What the answered box says: the button pressed and the check box.
ExistingChoice ExistingChoiceOf(const QMessageBox& box);

// Shows the box and waits for the answer.
ExistingChoice AskExistingFile(QWidget* parent, const QString& path);

}  // namespace zizo
