// An edit field that shows a grey prompt while it is empty.
#include "ui/edit_prompt.h"

#include <QGuiApplication>
#include <QPalette>

namespace zizo {

CXEditPrompt::CXEditPrompt(QWidget* parent) : QLineEdit(parent) {
  ShowPrompt();
  ApplyColour();
}

void CXEditPrompt::ShowPrompt() {
  QLineEdit::setText(prompt_);
  deselect();
  // Its start shows where the field is too narrow for all of it: the cursor stays there.
  setCursorPosition(0);
}

void CXEditPrompt::ApplyColour() {
  QPalette colours = palette();
  colours.setColor(QPalette::Text, showing_prompt_
                                       ? prompt_colour_
                                       : QGuiApplication::palette().color(QPalette::Text));
  setPalette(colours);
}

void CXEditPrompt::SetPromptText(const QString& prompt) {
  prompt_ = prompt;
  if (prompt_.isEmpty()) {
    DropPrompt();
    return;
  }
  if (showing_prompt_) {
    ShowPrompt();
  }
}

void CXEditPrompt::SetPromptColour(const QColor& colour) {
  prompt_colour_ = colour;
  ApplyColour();
}

void CXEditPrompt::SetText(const QString& text) {
  if (showing_prompt_ && text.isEmpty()) {
    return;  // the prompt stays
  }
  if (text != prompt_) {
    showing_prompt_ = false;
    ApplyColour();
  }
  QLineEdit::setText(text);
}

void CXEditPrompt::DropPrompt() {
  if (!showing_prompt_) {
    return;
  }
  showing_prompt_ = false;
  QLineEdit::setText(QString());
  ApplyColour();
}

void CXEditPrompt::keyPressEvent(QKeyEvent* event) {
  DropPrompt();
  QLineEdit::keyPressEvent(event);
}

void CXEditPrompt::mousePressEvent(QMouseEvent* event) {
  DropPrompt();
  QLineEdit::mousePressEvent(event);
}

void CXEditPrompt::focusInEvent(QFocusEvent* event) {
  QLineEdit::focusInEvent(event);
  if (showing_prompt_) {
    setCursorPosition(0);
  }
}

}  // namespace zizo
