// The dialogs and message boxes the view opens.
#include "ui/ui_seams.h"

#include <QCloseEvent>
#include <QDesktopServices>
#include <QFileDialog>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QListView>
#include <QMessageBox>
#include <QSettings>
#include <QSplitter>
#include <QTreeView>
#include <QUrl>
#include <algorithm>

#include "richmsg/box/rich_message_box.h"
#include "ui/existing_file_question.h"

namespace zizo {

namespace {

constexpr int kCancelled = -1;

// Escape and the close box end an information box with Cancel; Escape answers a question No,
// which has no close box.
class AnswerBox : public QMessageBox {
 public:
  AnswerBox(bool question, const QString& text, QWidget* owner)
      : QMessageBox(question ? QMessageBox::Question : QMessageBox::Information,
                    QStringLiteral("Brenlow pptm Repair"), text,
                    question ? QMessageBox::Yes | QMessageBox::No : QMessageBox::Ok, owner),
        question_(question) {
    if (question) {
      setWindowFlag(Qt::WindowCloseButtonHint, false);
    }
    if (owner == nullptr) {
      setWindowModality(Qt::NonModal);  // a box with no owner does not block the window
    }
    // Links in a message open the folder or page they name.
    if (auto* label = findChild<QLabel*>(QStringLiteral("qt_msgbox_label"))) {
      connect(label, &QLabel::linkActivated, this, [](const QString& link) {
        QUrl url(link);
        QDesktopServices::openUrl(url.scheme().isEmpty() ? QUrl::fromLocalFile(link) : url);
      });
    }
  }

 protected:
  void keyPressEvent(QKeyEvent* event) override {
    if (event->key() == Qt::Key_Escape) {
      // Cancel, or No for a question: never Yes.
      done(question_ ? static_cast<int>(QMessageBox::No) : kCancelled);
      return;
    }
    QMessageBox::keyPressEvent(event);
  }
  void closeEvent(QCloseEvent* event) override {
    if (question_ && result() == 0) {
      event->ignore();
      return;
    }
    QMessageBox::closeEvent(event);
  }
  void reject() override {
    if (!question_) {
      done(kCancelled);
    }
  }

 private:
  bool question_;
};

}  // namespace

int PlainMessageBox(QWidget* owner, const QString& text, uint32_t style) {
  const bool question = style == 0x24;
  AnswerBox box(question, text, owner);
  const int answer = owner != nullptr ? box.exec() : RunWithoutBlocking(box);
  if (question) {
    return answer == QMessageBox::Yes ? 6 : 7;
  }
  return answer == QMessageBox::Ok ? 1 : 2;
}

namespace {

QSettings Settings() {
  return QSettings(QSettings::IniFormat, QSettings::UserScope,
                   QStringLiteral("Brenlow pptm Repair"), QStringLiteral("Brenlow pptm Repair"));
}

}  // namespace

QString LastFolder() {
  return Settings().value(QStringLiteral("Workspace/LastFolder")).toString();
}

void RememberFolder(const QString& folder) {
  Settings().setValue(QStringLiteral("Workspace/LastFolder"), folder);
}

namespace {

// Sizes `dialog` to the window that asks (three quarters of it, within what a screen of the
// smallest common size holds), gives the file names' column the width the others leave, and
// centres it over that window, also when the window has only just been shown and the dialog
// would otherwise be left at the screen's corner.
void FitToWindow(QFileDialog& dialog, QWidget* parent) {
  if (auto* details = dialog.findChild<QTreeView*>(QStringLiteral("treeView"))) {
    details->header()->setStretchLastSection(false);
    details->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    for (int column = 1; column < details->header()->count(); ++column) {
      details->header()->setSectionResizeMode(column, QHeaderView::ResizeToContents);
    }
  }
  if (parent == nullptr) {
    return;
  }
  const QRect window = parent->window()->frameGeometry();
  dialog.adjustSize();
  dialog.resize(std::max(dialog.width(), std::min(window.width() * 3 / 4, 1000)),
                std::max(dialog.height(), std::min(window.height() * 3 / 4, 700)));
  // The places on the left as wide as their names.
  auto* places = dialog.findChild<QListView*>(QStringLiteral("sidebar"));
  auto* splitter = dialog.findChild<QSplitter*>(QStringLiteral("splitter"));
  if (places != nullptr && splitter != nullptr && splitter->count() == 2) {
    const int wanted = std::max(places->sizeHintForColumn(0) + 2 * places->frameWidth() + 8,
                                splitter->sizes().front());
    splitter->setSizes({wanted, std::max(0, dialog.width() - wanted)});
  }
  QRect area = dialog.frameGeometry();
  area.moveCenter(window.center());
  dialog.move(area.topLeft());
}

}  // namespace

std::unique_ptr<QFileDialog> MakeOpenFilesDialog(QWidget* parent) {
  auto dialog = std::make_unique<QFileDialog>(parent, QString(), LastFolder(), QString());
  // Every kind of presentation package the repair takes, in any case of the extension.
  dialog->setNameFilters({QStringLiteral("Presentations (*.zizo *.pptm *.pptx *.ppsx *.potx)"),
                          QStringLiteral("ZIzo File (*.zizo)"), QStringLiteral("All files (*)")});
  dialog->setFilter(dialog->filter() & ~QDir::CaseSensitive);
  dialog->setFileMode(QFileDialog::ExistingFiles);
  FitToWindow(*dialog, parent);
  return dialog;
}

std::unique_ptr<QFileDialog> MakePickFolderDialog(QWidget* parent) {
  auto dialog =
      std::make_unique<QFileDialog>(parent, QStringLiteral("Select path to save repaired file(s)"));
  dialog->setFileMode(QFileDialog::Directory);
  dialog->setOption(QFileDialog::ShowDirsOnly);
  FitToWindow(*dialog, parent);
  return dialog;
}

UiSeams DesktopSeams() {
  UiSeams seams;
  seams.open_files = [](QWidget* parent) {
    std::unique_ptr<QFileDialog> dialog = MakeOpenFilesDialog(parent);
    if (dialog->exec() != QDialog::Accepted)
      return QStringList();
    RememberFolder(dialog->directory().absolutePath());
    return dialog->selectedFiles();
  };
  seams.pick_folder = [](QWidget* parent) {
    std::unique_ptr<QFileDialog> dialog = MakePickFolderDialog(parent);
    return dialog->exec() == QDialog::Accepted && !dialog->selectedFiles().isEmpty()
               ? dialog->selectedFiles().front()
               : QString();
  };
  seams.pick_log_file = [](QWidget* parent) {
    return QFileDialog::getSaveFileName(parent, QStringLiteral("Save Log"),
                                        QStringLiteral("Brenlow pptm Repair log.txt"),
                                        QStringLiteral("Text files (*.txt);;All files (*)"));
  };
  seams.ask_existing = [](QWidget* parent, const QString& path) {
    return AskExistingFile(parent, path);
  };
  // Every message of the program goes through the painted message box.
  seams.message_box = [](QWidget* owner, const QString& text, uint32_t style) {
    return RichAppMessageBox(owner, text, style);
  };
  return seams;
}

}  // namespace zizo
