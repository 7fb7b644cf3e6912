// The About box: product name and version, a rights notice, and links to the web site and the
// support and sales addresses, over its own background picture.
#pragma once

#include <QDialog>
#include <QImage>
#include <QLabel>
#include <QPushButton>

#include "app/hyperlink.h"

namespace zizo {

class CAboutDlg : public QDialog {
  Q_OBJECT

 public:
  explicit CAboutDlg(QWidget* parent = nullptr);

  QLabel* TitleLine() const { return title_; }
  QLabel* NoticeLine() const { return notice_; }
  QLabel* ProductLine() const { return product_; }
  QLabel* SalvageLine() const { return salvage_; }
  CHyperLink* Link(int index) const { return links_[index]; }
  QPushButton* OkButton() const { return ok_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  QImage background_;
  QLabel* title_;
  QLabel* notice_;
  QLabel* product_;
  QLabel* salvage_;
  CHyperLink* links_[3];
  QPushButton* ok_;
};

// The product's addresses.
inline constexpr const char* kProductPage = "https://brenlow.example.com/pptm-repair/";
inline constexpr const char* kHomePage = "brenlow.example.com";  // a bare host, as the logo has it
inline constexpr const char* kWebSite = "https://brenlow.example.com/";
inline constexpr const char* kSupportAddress = "support@brenlow.example.com";
inline constexpr const char* kSalesAddress = "sales@brenlow.example.com";

}  // namespace zizo
