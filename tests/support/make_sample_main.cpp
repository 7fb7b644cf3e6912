// make-sample-package: writes the demo's sample presentation and a damaged copy of it.
// Usage: make-sample-package FOLDER   -> FOLDER/sample.zizo and FOLDER/damaged.zizo
#include <QBuffer>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <cstdio>
#include <cstdlib>

#include "support/files.h"
#include "support/sample_package.h"

namespace {

// Qt's start-up notices (a missing runtime folder and the like) are not the tool's output.
void QuietMessages(QtMsgType type, const QMessageLogContext&, const QString& message) {
  // Only critical and fatal messages reach stderr; debug, info and warning messages are dropped.
  if (type == QtCriticalMsg || type == QtFatalMsg) {
    std::fprintf(stderr, "%s\n", qPrintable(message));
  }
}

std::string Encode(const QImage& image, const char* format) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  // Comparing against a std::string compares text, not pointers; JPEG is saved at quality 90, and
  // every other format with Qt's default (-1).
  image.save(&buffer, format, format == std::string("JPEG") ? 90 : -1);
  // The buffer has written the encoded image into `bytes`, which is copied out as raw binary.
  return std::string(bytes.constData(), static_cast<size_t>(bytes.size()));
}

// A bar chart on a soft background: the picture on slide 2.
QImage ChartPicture() {
  QImage image(480, 360, QImage::Format_RGB32);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  QLinearGradient background(0, 0, 0, 360);
  background.setColorAt(0, QColor(0xF4, 0xF7, 0xFB));
  background.setColorAt(1, QColor(0xDD, 0xE6, 0xF0));
  p.fillRect(image.rect(), background);
  const QColor colours[] = {QColor(0x4F, 0x81, 0xBD), QColor(0xC0, 0x50, 0x4D),
                            QColor(0x9B, 0xBB, 0x59), QColor(0x80, 0x64, 0xA2)};
  const int heights[] = {150, 220, 180, 270};
  for (int i = 0; i < 4; ++i) {
    p.setBrush(colours[i]);
    p.setPen(Qt::NoPen);
    // Bars are 60 px wide and 100 px apart from x = 60, all standing on y = 320: the fourth, 270
    // high, spans y 50 to 320 at x 360 to 420.
    p.drawRoundedRect(QRectF(60 + i * 100, 320 - heights[i], 60, heights[i]), 6, 6);
  }
  p.setPen(QPen(QColor(0x40, 0x40, 0x40), 2));
  // The baseline is drawn after the bars, so it lies over their bottom edges.
  p.drawLine(40, 320, 450, 320);
  return image;
}

// The first slide in miniature: the package's thumbnail.
QImage Thumbnail() {
  QImage image(256, 192, QImage::Format_RGB32);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.fillRect(image.rect(), Qt::white);
  // A 70-pixel banner across the top holds the centred title; the subtitle sits below it at y 90
  // to 130.
  p.fillRect(QRect(0, 0, 256, 70), QColor(0x1F, 0x49, 0x7D));
  QFont title = p.font();
  title.setPixelSize(22);
  title.setBold(true);
  p.setFont(title);
  p.setPen(Qt::white);
  p.drawText(QRect(0, 0, 256, 70), Qt::AlignCenter, "Quarterly review");
  // Taken from the painter after setFont(title), so it starts bold at 22 px and both size and
  // weight must be reset.
  QFont sub = p.font();
  sub.setPixelSize(13);
  sub.setBold(false);
  p.setFont(sub);
  p.setPen(QColor(0x40, 0x40, 0x40));
  p.drawText(QRect(0, 90, 256, 40), Qt::AlignCenter, "Repaired by zizo-repair");
  return image;
}

}  // namespace

int main(int argc, char** argv) {
  // Wrong usage exits with 2, apart from the 0 of success.
  if (argc != 2) {
    std::fprintf(stderr, "usage: make-sample-package FOLDER\n");
    return 2;
  }
  ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
  // Installed before the application object exists, so Qt's start-up notices already pass through
  // the filter.
  qInstallMessageHandler(QuietMessages);
  QGuiApplication app(argc, argv);
  using namespace zizo::testing;
  // The thumbnail goes in as JPEG and the chart as PNG.
  SamplePictures pictures{Encode(Thumbnail(), "JPEG"), Encode(ChartPicture(), "PNG")};
  ZipBuilder package = BuildSamplePackage(pictures);
  const std::string folder = argv[1];
  // The intact package is written first; the damaged copy is then built from the same builder.
  WriteFile(folder + "/sample.zizo", package.Finish());
  WriteFile(folder + "/damaged.zizo", DamageSamplePackage(package, "ppt/slides/slide2.xml"));
  // The part count is read from the builder's entries after both files have been written.
  std::printf("%s/sample.zizo: intact sample package (%zu parts)\n", folder.c_str(),
              package.Entries().size());
  std::printf("%s/damaged.zizo: central directory cut off, ppt/slides/slide2.xml corrupted\n",
              folder.c_str());
  return 0;
}
