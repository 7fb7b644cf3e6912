// Fill-effect benchmark: every effect on an 800 x 600 rectangle. The pixel effects work on one
// byte per pixel through the palette and are blitted once, so they are printed beside a plain
// 800 x 600 memory fill measured in the same run.
#include <QImage>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <vector>

#include "bench_data.h"
#include "richmsg/gdi/velo_draw_manager.h"

using namespace zizo;

int main(int argc, char** argv) {
  int rounds = 20;
  if (argc > 2 && std::strcmp(argv[1], "--rounds") == 0)
    rounds = std::atoi(argv[2]);
  QImage target(800, 600, QImage::Format_RGB32);
  DeviceContext dc(&target);
  CVeloDrawManager manager;
  const QRect rect(0, 0, 800, 600);
  const double megapixels = 800.0 * 600.0 / 1e6;

  // The floor: writing one byte per pixel and blitting it once through a 256-entry palette.
  QImage indexed(800, 600, QImage::Format_Indexed8);
  QList<QRgb> palette(256);
  for (int i = 0; i < 256; ++i)
    palette[i] = qRgb(i, 255 - i, i / 2);
  indexed.setColorTable(palette);
  const double floor = bench::BestSeconds(
      [&] {
        for (int y = 0; y < 600; ++y)
          std::memset(indexed.scanLine(y), y & 0xFF, 800);
        dc.BitBlt(0, 0, 800, 600, indexed, 0, 0, RasterOp::SrcCopy);
      },
      rounds);
  std::printf("floor    bytes written and blitted through the palette: %.3f ms\n", floor * 1e3);
  const char* names[] = {"solid",      "hgradient",  "vgradient",  "hcgradient",
                         "vcgradient", "3hgradient", "3vgradient", "noise",
                         "diagshade",  "hshade",     "vshade",     "hbump",
                         "vbump",      "softbump",   "hardbump",   "metal"};
  for (int effect = 0; effect <= 15; ++effect) {
    const double s = bench::BestSeconds(
        [&] {
          manager.FillEffect(dc, effect, rect, Rgb(253, 223, 179), Rgb(251, 203, 132),
                             Rgb(253, 223, 179), effect >= 7 ? 5 : 0);
        },
        rounds);
    std::printf("%-10s %8.3f ms  %7.1f Mpixel/s  %6.2fx the floor\n", names[effect], s * 1e3,
                megapixels / s, s / floor);
  }
  return 0;
}
