// The dialogs and message boxes the view opens.
#include "ui/ui_seams.h"

#include <QCloseEvent>
#include <QDesktopServices>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QUrl>

#include "richmsg/box/rich_message_box.h"

namespace zizo {

namespace {

constexpr int kCancelled = -1;

// Escape and the close box end an information box with Cancel; a question box only ends with
// Yes or No.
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
      if (!question_) {
        done(kCancelled);
      }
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

std::unique_ptr<QFileDialog> MakeOpenFilesDialog(QWidget* parent) {
  auto dialog = std::make_unique<QFileDialog>(parent, QString(), QString(),
                                              QStringLiteral("ZIzo File (*.zizo)"));
  dialog->setFileMode(QFileDialog::ExistingFiles);
  dialog->selectFile(QStringLiteral("*.zizo"));  // the name field starts with the pattern
  // Over the window that asks, also when it has only just been shown and the dialog would
  // otherwise be left at the screen's corner.
  if (parent != nullptr) {
    dialog->adjustSize();
    QRect area = dialog->frameGeometry();
    area.moveCenter(parent->window()->frameGeometry().center());
    dialog->move(area.topLeft());
  }
  return dialog;
}

UiSeams DesktopSeams() {
  UiSeams seams;
  seams.open_files = [](QWidget* parent) {
    std::unique_ptr<QFileDialog> dialog = MakeOpenFilesDialog(parent);
    return dialog->exec() == QDialog::Accepted ? dialog->selectedFiles() : QStringList();
  };
  seams.pick_folder = [](QWidget* parent) {
    return QFileDialog::getExistingDirectory(
        parent, QStringLiteral("Select path to save repaired file(s)"));
  };
  // Every message of the program goes through the painted message box.
  seams.message_box = [](QWidget* owner, const QString& text, uint32_t style) {
    return RichAppMessageBox(owner, text, style);
  };
  return seams;
}

}  // namespace zizo
