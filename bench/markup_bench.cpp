// Markup benchmark: measuring and drawing what the message box's renderer is given, at two sizes
// ten times apart, so that the printed ratios show how the work grows: plain text wrapped at a
// maximum width (10 KB and 100 KB), and sibling tables (100 and 1,000); nested tables (100 and
// 1,000 levels) are printed beside them. Linear work gives a ratio of about 10; the last line
// prints the larger of the first two.
// Usage: markup_bench [--rounds N]      (default 3)
#include <QGuiApplication>
#include <QImage>
#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "bench_data.h"
#include "richmsg/html/velo_html_drawer.h"

using namespace zizo;

namespace {

QString PlainText(int bytes) {
  static const QString kWords[] = {"repair ", "the ",       "presentation, ", "parts ",
                                   "found ",  "salvaged. ", "deck ",          "slides "};
  QString text;
  for (int i = 0; text.size() < bytes; ++i)
    text += kWords[(i * 7 + i / 3) % 8];
  text.truncate(bytes);
  return text;
}

QString SiblingTables(int count) {
  QString text;
  for (int i = 0; i < count; ++i)
    text +=
        QStringLiteral("<table border=1><tr><td>cell %1</td><td>value</td></tr></table>").arg(i);
  return text;
}

QString NestedTables(int depth) {
  QString text;
  for (int i = 0; i < depth; ++i)
    text += QStringLiteral("<table><tr><td>x");
  for (int i = 0; i < depth; ++i)
    text += QStringLiteral("</td></tr></table>");
  return text;
}

// Measures `markup` at `max_width` and draws it once; the best of `rounds`, in seconds.
double MeasureAndDraw(const QString& markup, int max_width, int rounds) {
  QImage target(max_width > 0 ? max_width + 10 : 800, 600, QImage::Format_RGB32);
  DeviceContext dc(&target);
  return bench::BestSeconds(
      [&] {
        CVeloHtmlDrawer drawer;
        drawer.SetMaxWidth(max_width);
        const QSize size = drawer.Measure(dc, markup);
        drawer.Draw(dc, QRect(QPoint(0, 0), size));
      },
      rounds);
}

}  // namespace

int main(int argc, char** argv) {
  ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QGuiApplication app(argc, argv);
  const int rounds = bench::ParseBenchArgs(argc, argv).rounds;
  const double text_small = MeasureAndDraw(PlainText(10'000), 400, rounds);
  const double text_large = MeasureAndDraw(PlainText(100'000), 400, rounds);
  std::printf("text    10 KB %8.2f ms  100 KB %9.2f ms  ratio %6.1f\n", text_small * 1e3,
              text_large * 1e3, text_large / text_small);
  const double tables_small = MeasureAndDraw(SiblingTables(100), 0, rounds);
  const double tables_large = MeasureAndDraw(SiblingTables(1000), 0, rounds);
  std::printf("tables  100   %8.2f ms  1,000  %9.2f ms  ratio %6.1f\n", tables_small * 1e3,
              tables_large * 1e3, tables_large / tables_small);
  const double nested_small = MeasureAndDraw(NestedTables(100), 0, rounds);
  const double nested_large = MeasureAndDraw(NestedTables(1000), 0, rounds);
  std::printf("nested  100   %8.2f ms  1,000  %9.2f ms  ratio %6.1f\n", nested_small * 1e3,
              nested_large * 1e3, nested_large / nested_small);
  std::printf("markup scaling: %.1f\n",
              std::max(text_large / text_small, tables_large / tables_small));
  return 0;
}
