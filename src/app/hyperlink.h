// A link label: opens a web page or a mail program when clicked, blue until followed, purple
// after a successful click, red while hovered; underlined while hovered or always.
#pragma once

#include <QLabel>
#include <QTimer>
#include <functional>

namespace zizo {

class CHyperLink : public QLabel {
  Q_OBJECT

 public:
  // Opens a target the way the shell does; a result above 32 is success.
  using Opener = std::function<int(const QString& url)>;

  explicit CHyperLink(const QString& text, QWidget* parent = nullptr);

  void SetUrl(const QString& url);
  QString Url() const { return url_; }
  // -1 underline while hovering, 1 always, 0 never.
  void SetUnderline(int mode);
  bool Visited() const { return visited_; }
  void SetOpener(Opener opener) { opener_ = std::move(opener); }
  // How failures are shown (a message box by default); tests read the text.
  void SetErrorReporter(std::function<void(const QString&)> report) { report_ = std::move(report); }

  // "Unable to open hyperlink:\n\n" followed by the text for `code`.
  static QString ErrorText(int code);

  // What a click does.
  void Follow();

 protected:
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  void Restyle();

  QString url_;
  int underline_ = -1;
  bool over_ = false;
  bool visited_ = false;
  Opener opener_;
  std::function<void(const QString&)> report_;
};

}  // namespace zizo
