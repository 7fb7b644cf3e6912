// An edit field that shows a grey prompt while it is empty. The prompt never reads as a value
// and disappears for good at the first key or click.
#pragma once

#include <QColor>
#include <QLineEdit>

namespace zizo {

class CXEditPrompt : public QLineEdit {
  Q_OBJECT

 public:
  explicit CXEditPrompt(QWidget* parent = nullptr);

  // An empty prompt switches the prompt off.
  void SetPromptText(const QString& prompt);
  void SetPromptColour(const QColor& colour);
  bool ShowingPrompt() const { return showing_prompt_; }

  // The field's value: empty while the prompt shows.
  QString Text() const { return showing_prompt_ ? QString() : text(); }
  // Sets the value; an empty value while the prompt shows leaves the prompt.
  void SetText(const QString& text);

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;

 private:
  void ShowPrompt();
  void DropPrompt();
  void ApplyColour();

  bool showing_prompt_ = true;
  QString prompt_ = QStringLiteral("<Enter text here>");
  QColor prompt_colour_ = QColor(119, 121, 118);
};

}  // namespace zizo
