// The question a save asks before it would replace a file of the destination.
#include "ui/existing_file_question.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QPushButton>

namespace zizo {

namespace {

// Each button carries its answer in this dynamic property, so ExistingChoiceOf can read the answer
// off whichever button was clicked without holding pointers to the buttons.
const char* kAnswerProperty = "zizoExistingAnswer";

}  // namespace

std::unique_ptr<QMessageBox> MakeExistingFileQuestion(QWidget* parent, const QString& path) {
  auto box = std::make_unique<QMessageBox>(parent);
  const QFileInfo file(path);
  box->setIcon(QMessageBox::Question);
  box->setWindowTitle(QStringLiteral("Brenlow pptm Repair"));
  box->setText(QStringLiteral("%1 is already in %2.").arg(file.fileName(), file.absolutePath()));
  box->setInformativeText(
      QStringLiteral("It may be a copy saved before and changed since. Replace it with the new "
                     "copy, keep both (the new copy gets a numbered name), or do not save this "
                     "file?"));
  QPushButton* replace = box->addButton(QStringLiteral("&Replace"), QMessageBox::DestructiveRole);
  QPushButton* keep = box->addButton(QStringLiteral("&Keep both"), QMessageBox::AcceptRole);
  QPushButton* cancel = box->addButton(QMessageBox::Cancel);
  // The answers travel as ints in the property and are cast back to ExistingAnswer in
  // ExistingChoiceOf.
  replace->setProperty(kAnswerProperty, static_cast<int>(ExistingAnswer::Replace));
  keep->setProperty(kAnswerProperty, static_cast<int>(ExistingAnswer::KeepBoth));
  cancel->setProperty(kAnswerProperty, static_cast<int>(ExistingAnswer::Skip));
  box->setDefaultButton(keep);
  box->setEscapeButton(cancel);
  // The check box is parented to the box, so it is destroyed with it.
  box->setCheckBox(new QCheckBox(QStringLiteral("Do this for &all"), box.get()));
  return box;
}

ExistingChoice ExistingChoiceOf(const QMessageBox& box) {
  ExistingChoice choice;
  // Skip stays when no button was clicked or the clicked one carries no answer property.
  choice.answer = ExistingAnswer::Skip;  // the close box or Escape
  if (QAbstractButton* clicked = box.clickedButton()) {
    const QVariant answer = clicked->property(kAnswerProperty);
    if (answer.isValid())
      choice.answer = static_cast<ExistingAnswer>(answer.toInt());
  }
  // A box with no check box reads as not for all.
  choice.forAll = box.checkBox() != nullptr && box.checkBox()->isChecked();
  return choice;
}

ExistingChoice AskExistingFile(QWidget* parent, const QString& path) {
  // The box lives until the answer has been read from it after exec returns, and is freed on
  // return.
  std::unique_ptr<QMessageBox> box = MakeExistingFileQuestion(parent, path);
  box->exec();
  return ExistingChoiceOf(*box);
}

}  // namespace zizo
