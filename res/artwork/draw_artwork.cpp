// draw-artwork: draws the desktop program's bitmaps and button images as PNG files.
// The PNGs are committed beside this source, the desktop icons under icons/hicolor; run it
// again after changing a drawing:
//   build/res/artwork/draw-artwork res/artwork
#include <QApplication>
#include <QDir>
#include <QFont>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <cstdio>
#include <functional>

namespace {

// One palette around the peach of the view.
const QColor kDeepOrange(0xC4, 0x55, 0x16);
const QColor kOrange(0xEE, 0x86, 0x2A);
const QColor kLightOrange(0xF6, 0xA8, 0x5A);
const QColor kPeach(253, 225, 185);
const QColor kCream(0xFF, 0xF6, 0xEA);
const QColor kBrown(0x5A, 0x32, 0x14);
const QColor kGreen(0x2E, 0x9E, 0x3E);
const QColor kRed(0xD6, 0x2B, 0x22);

// Every drawing starts from a fully transparent premultiplied-alpha image, so pixels no shape
// touches stay see-through in the PNG; a freshly constructed QImage holds uninitialised pixels,
// which this fill overwrites.
QImage Canvas(int w, int h) {
  QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  return image;
}

// Writes folder/name.png, and QImage picks the PNG format from the suffix. A failed write is only
// reported on standard error; the remaining images are still drawn and the program still exits
// with 0.
void Save(const QImage& image, const QString& folder, const char* name) {
  QString path = folder + "/" + QString::fromLatin1(name) + ".png";
  if (!image.save(path))
    std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
}

// A presentation page: white sheet with a folded corner, an orange title bar and text lines.
void DrawPage(QPainter& p, const QRectF& r) {
  // The outline runs through five corners and cuts the top-right one off diagonally. The fold is
  // 30% of the width: for a 12-wide page it is 3.6, so the cut runs from 3.6 left of the right
  // edge down to 3.6 below the top.
  QPainterPath sheet;
  qreal fold = r.width() * 0.3;
  sheet.moveTo(r.topLeft());
  sheet.lineTo(r.right() - fold, r.top());
  sheet.lineTo(r.right(), r.top() + fold);
  sheet.lineTo(r.bottomRight());
  sheet.lineTo(r.bottomLeft());
  sheet.closeSubpath();
  p.setPen(QPen(kBrown, 1));
  p.setBrush(Qt::white);
  p.drawPath(sheet);
  // The title bar and text lines have no pen and are inset 2 and 3 units from the left edge, so
  // they sit inside the brown outline. The bar spans 22% to 42% of the page height.
  p.setPen(Qt::NoPen);
  p.setBrush(kOrange);
  p.drawRect(QRectF(r.left() + 2, r.top() + r.height() * 0.22, r.width() - 4, r.height() * 0.2));
  p.setBrush(kLightOrange);
  // Two text lines start at 55% and 73% of the height, each 8% high and 55% wide; on a 16-high
  // page they start 8.8 and 11.68 down and are 1.28 high.
  for (int i = 0; i < 2; ++i) {
    p.drawRect(QRectF(r.left() + 3, r.top() + r.height() * (0.55 + i * 0.18), r.width() * 0.55,
                      r.height() * 0.08));
  }
}

// Every point is a fraction of r, so the tick scales with its disc. The stroke width is 16% of the
// disc width, which is 1.6 for a 10-wide disc.
void DrawTick(QPainter& p, const QRectF& r) {
  p.setPen(Qt::NoPen);
  p.setBrush(kGreen);
  p.drawEllipse(r);
  QPainterPath tick;
  tick.moveTo(r.left() + r.width() * 0.25, r.top() + r.height() * 0.52);
  tick.lineTo(r.left() + r.width() * 0.43, r.top() + r.height() * 0.70);
  tick.lineTo(r.left() + r.width() * 0.76, r.top() + r.height() * 0.32);
  p.setPen(QPen(Qt::white, r.width() * 0.16, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.setBrush(Qt::NoBrush);
  p.drawPath(tick);
}

void DrawCross(QPainter& p, const QRectF& r) {
  p.setPen(Qt::NoPen);
  p.setBrush(kRed);
  p.drawEllipse(r);
  p.setPen(QPen(Qt::white, r.width() * 0.16, Qt::SolidLine, Qt::RoundCap));
  // The arms stop 30% in from each side: on a 10-wide disc they run from 3 to 7 on both axes,
  // which keeps the rounded caps inside the red disc.
  qreal in = r.width() * 0.3;
  p.drawLine(QPointF(r.left() + in, r.top() + in), QPointF(r.right() - in, r.bottom() - in));
  p.drawLine(QPointF(r.right() - in, r.top() + in), QPointF(r.left() + in, r.bottom() - in));
}

// The product mark: an orange rounded square holding a page and a small wrench.
void DrawMark(QPainter& p, const QRectF& r) {
  // The tile fades from white to cream along its diagonal and has a half-transparent white rim.
  // The page takes 20% to 70% of the width, and the tick overlaps its lower right, reaching to 90%
  // of both sides.
  QLinearGradient g(r.topLeft(), r.bottomRight());
  g.setColorAt(0, Qt::white);
  g.setColorAt(1, kCream);
  p.setPen(QPen(QColor(255, 255, 255, 200), 1.5));
  p.setBrush(g);
  p.drawRoundedRect(r, r.width() * 0.2, r.width() * 0.2);
  DrawPage(p, QRectF(r.left() + r.width() * 0.2, r.top() + r.height() * 0.14, r.width() * 0.5,
                     r.height() * 0.66));
  DrawTick(p, QRectF(r.left() + r.width() * 0.52, r.top() + r.height() * 0.5, r.width() * 0.38,
                     r.height() * 0.38));
}

QImage Header() {
  QImage image = Canvas(842, 72);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  // The gradient ends at x = 400. Past its end, QLinearGradient's default pad spread keeps the
  // final orange, so both fills agree from there to the right edge.
  QLinearGradient g(0, 0, 400, 0);
  g.setColorAt(0, kDeepOrange);
  g.setColorAt(1, kOrange);
  p.fillRect(image.rect(), g);
  p.fillRect(QRect(400, 0, 442, 72), kOrange);  // under the stretched band from x = 400 on
  // A soft white highlight centred near the top left at (60, 10) with radius 160, fading to
  // nothing; it is drawn only over the first 400 columns.
  QRadialGradient glow(60, 10, 160);
  glow.setColorAt(0, QColor(255, 255, 255, 70));
  glow.setColorAt(1, QColor(255, 255, 255, 0));
  p.fillRect(QRect(0, 0, 400, 72), glow);
  DrawMark(p, QRectF(14, 11, 48, 48));
  QFont title(QStringLiteral("Liberation Sans"));
  title.setPixelSize(25);
  title.setBold(true);
  p.setFont(title);
  // The title is drawn twice: first in translucent black one pixel right and down as a shadow,
  // then in white on top. Reversing the order would put the shadow over the text.
  p.setPen(QColor(0, 0, 0, 60));
  p.drawText(QPointF(77, 36), QStringLiteral("Brenlow pptm Repair"));
  p.setPen(Qt::white);
  p.drawText(QPointF(76, 35), QStringLiteral("Brenlow pptm Repair"));
  QFont subtitle(QStringLiteral("Liberation Sans"));
  subtitle.setPixelSize(12);
  p.setFont(subtitle);
  p.setPen(kCream);
  p.drawText(QPointF(77, 54), QStringLiteral("Recover damaged macro-enabled presentations"));
  // A 3-pixel light stripe over rows 69 to 71; HeaderBand repeats it at the same rows so the two
  // images line up where they meet.
  p.fillRect(QRect(0, 69, 842, 3), kLightOrange);
  return image;
}

// Plain orange with the same bottom stripe as Header, so the two images share their colours where
// they meet.
QImage HeaderBand() {
  QImage image = Canvas(100, 72);
  QPainter p(&image);
  p.fillRect(image.rect(), kOrange);
  p.fillRect(QRect(0, 69, 100, 3), kLightOrange);
  return image;
}

QImage FooterBand() {
  QImage image = Canvas(820, 62);
  QPainter p(&image);
  // Stops at 0 and 0.06 in the same colour, then cream at 0.07, give an almost hard edge: about
  // 3.7 of the 62 rows form a light orange top line. Below it the cream darkens towards a peach at
  // the bottom.
  QLinearGradient g(0, 0, 0, 62);
  g.setColorAt(0, kLightOrange);
  g.setColorAt(0.06, kLightOrange);
  g.setColorAt(0.07, kCream);
  g.setColorAt(1, QColor(0xFB, 0xE3, 0xC6));
  p.fillRect(image.rect(), g);
  return image;
}

QImage FooterMark() {
  QImage image = Canvas(64, 62);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  // Repeats FooterBand's gradient stop for stop, so the mark's background matches the band beside
  // it.
  QLinearGradient g(0, 0, 0, 62);
  g.setColorAt(0, kLightOrange);
  g.setColorAt(0.06, kLightOrange);
  g.setColorAt(0.07, kCream);
  g.setColorAt(1, QColor(0xFB, 0xE3, 0xC6));
  p.fillRect(image.rect(), g);
  QRectF r(14, 14, 40, 40);
  p.setPen(Qt::NoPen);
  p.setBrush(kOrange);
  p.drawRoundedRect(r, 8, 8);
  // The mark is inset 3 pixels inside the 40 by 40 orange square, which makes it 34 by 34 and
  // leaves an orange frame around it.
  DrawMark(p, r.adjusted(3, 3, -3, -3));
  return image;
}

// An amber warning triangle with an exclamation mark.
void DrawWarning(QPainter& p, const QRectF& r) {
  QPolygonF triangle;
  // The apex sits at the top centre and the base corners at the bottom corners of r.
  triangle << QPointF(r.center().x(), r.top()) << r.bottomRight() << r.bottomLeft();
  p.setPen(QPen(kBrown, 0.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.setBrush(QColor(0xF5, 0xB7, 0x1E));
  p.drawPolygon(triangle);
  // A round-capped pen 14% of the width draws both the bar, from 36% to 64% of the height, and the
  // dot at 82%; the round cap is what turns drawPoint into a round dot. For an 11-wide triangle
  // the pen is 1.54 wide.
  p.setPen(QPen(kBrown, r.width() * 0.14, Qt::SolidLine, Qt::RoundCap));
  const qreal x = r.center().x();
  p.drawLine(QPointF(x, r.top() + r.height() * 0.36), QPointF(x, r.top() + r.height() * 0.64));
  p.drawPoint(QPointF(x, r.top() + r.height() * 0.82));
}

// The file list's row images: not repaired (red cross), repaired (green tick), added (the
// bare page), and repaired with parts the machine could not write (amber warning).
QImage FileIcons() {
  // An 80 by 20 strip of four 20-pixel cells, each holding a page at x = i * 20 + 2.5. The
  // half-pixel offsets put the 1-pixel outline on pixel centres so it stays crisp. Cell 2 gets no
  // badge.
  QImage image = Canvas(80, 20);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  for (int i = 0; i < 4; ++i) {
    DrawPage(p, QRectF(i * 20 + 2.5, 1.5, 12, 16));
  }
  DrawCross(p, QRectF(10, 9, 10, 10));
  DrawTick(p, QRectF(30, 9, 10, 10));
  // The warning sits from x 69 to 80, inside the fourth cell (60 to 80).
  DrawWarning(p, QRectF(69, 8, 11, 11));
  return image;
}

QImage ListBackground() {
  QImage image = Canvas(850, 300);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  // Seamless when tiled: a flat tone and diagonal lines whose spacing divides both sides.
  p.fillRect(image.rect(), QColor(0xFF, 0xF8, 0xEE));
  // Each line rises at 45 degrees from (x, 300) to (x + 300, 0). Starting at x = -300 also draws
  // the lines that only cross the left part of the image. The step of 25 divides 850 (34 steps)
  // and 300 (12 steps), so the lines meet up across tile edges.
  p.setPen(QPen(QColor(0xF6, 0xD9, 0xB5, 110), 1));
  for (int x = -300; x < 850; x += 25) {
    p.drawLine(QPointF(x, 300), QPointF(x + 300, 0));
  }
  // At 10% opacity the large mark near the lower right reads as a faint watermark; nothing is
  // drawn after it, so the opacity affects nothing else.
  p.setOpacity(0.10);
  DrawMark(p, QRectF(620, 80, 200, 200));
  return image;
}

// A transparent canvas with antialiasing on; the callback draws the symbol in the image's own
// pixel coordinates.
QImage Button(int w, int h, const std::function<void(QPainter&)>& draw) {
  QImage image = Canvas(w, h);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  draw(p);
  return image;
}

void DrawFolder(QPainter& p, const QRectF& r) {
  p.setPen(QPen(kDeepOrange, 1));
  p.setBrush(kLightOrange);
  // The tab, 45% wide and 30% high, is drawn first. The body starts 20% down, so it covers the
  // tab's lower third and only the tab's top shows above it.
  p.drawRoundedRect(QRectF(r.left(), r.top(), r.width() * 0.45, r.height() * 0.3), 1.5, 1.5);
  QLinearGradient g(r.topLeft(), r.bottomLeft());
  g.setColorAt(0, QColor(0xFB, 0xC8, 0x7E));
  g.setColorAt(1, kOrange);
  p.setBrush(g);
  p.drawRoundedRect(QRectF(r.left(), r.top() + r.height() * 0.2, r.width(), r.height() * 0.8), 2,
                    2);
}

// The bar reaches 28% of the width on each side of the centre, so a 10-wide badge gets a 5.6-long
// bar. The 1.8 pen width is fixed and does not scale with r. With plus, the same length is drawn
// vertically as well.
void DrawBadge(QPainter& p, const QRectF& r, const QColor& colour, bool plus) {
  p.setPen(Qt::NoPen);
  p.setBrush(colour);
  p.drawEllipse(r);
  p.setPen(QPen(Qt::white, 1.8, Qt::SolidLine, Qt::RoundCap));
  QPointF c = r.center();
  qreal a = r.width() * 0.28;
  p.drawLine(QPointF(c.x() - a, c.y()), QPointF(c.x() + a, c.y()));
  if (plus)
    p.drawLine(QPointF(c.x(), c.y() - a), QPointF(c.x(), c.y() + a));
}

// The splash: a card with rounded corners on the key colour RGB(255, 0, 255), which shapes it.
QImage Splash() {
  // RGB32 has no alpha channel, so the shape comes only from pixels that are exactly the key
  // colour; the whole image starts in that colour.
  QImage image(460, 260, QImage::Format_RGB32);
  image.fill(QColor(255, 0, 255));
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing, false);  // hard edges: no blend with the key colour
  QPainterPath card;
  card.addRoundedRect(QRectF(0, 0, 460, 260), 18, 18);
  QLinearGradient g(0, 0, 460, 260);
  g.setColorAt(0, kDeepOrange);
  g.setColorAt(0.6, kOrange);
  g.setColorAt(1, kLightOrange);
  p.fillPath(card, g);
  // Antialiasing is turned back on for the glow, mark and text, and the clip keeps all of it
  // inside the card.
  p.setRenderHint(QPainter::Antialiasing);
  p.setClipPath(card);
  QRadialGradient glow(90, 40, 260);
  glow.setColorAt(0, QColor(255, 255, 255, 80));
  glow.setColorAt(1, QColor(255, 255, 255, 0));
  p.fillRect(image.rect(), glow);
  DrawMark(p, QRectF(40, 60, 96, 96));
  QFont title(QStringLiteral("Liberation Sans"));
  title.setPixelSize(34);
  title.setBold(true);
  p.setFont(title);
  p.setPen(Qt::white);
  p.drawText(QPointF(160, 105), QStringLiteral("Brenlow"));
  p.drawText(QPointF(160, 145), QStringLiteral("pptm Repair"));
  QFont small(QStringLiteral("Liberation Sans"));
  small.setPixelSize(13);
  p.setFont(small);
  p.setPen(kCream);
  p.drawText(QPointF(162, 172), QStringLiteral("Version 1.0"));
  // A translucent dark strip over the bottom 46 rows (214 to 259). The tagline is centred in the
  // same rectangle with the cream pen still set.
  p.fillRect(QRect(0, 214, 460, 46), QColor(0, 0, 0, 40));
  p.drawText(QRect(0, 214, 460, 46), Qt::AlignCenter,
             QStringLiteral("Recovering every part that can be recovered"));
  // Painting ends here, so every stroke is in the image before the pixel pass below reads and
  // rewrites it.
  p.end();
  // Smoothed drawing clipped to the card blends into the pixels just outside its corners; they
  // are made the key colour again, exactly, or the shape would keep them as a pinkish fringe.
  QImage card_shape(image.size(), QImage::Format_RGB32);
  // A mask of the card: black everywhere, then the same path filled white without antialiasing, so
  // each pixel is either exactly inside or exactly outside.
  card_shape.fill(Qt::black);
  QPainter shape(&card_shape);
  shape.setRenderHint(QPainter::Antialiasing, false);
  shape.fillPath(card, Qt::white);
  shape.end();
  // Checks all 460 × 260 = 119,600 pixels; any pixel outside the mask is set back to exact
  // magenta, whatever the smoothed drawing left there.
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (card_shape.pixel(x, y) != qRgb(255, 255, 255))
        image.setPixel(x, y, qRgb(255, 0, 255));
  return image;
}

QImage Logo() {
  QImage image = Canvas(250, 50);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  QPainterPath pill;
  // A corner radius of 20 on a 41-high rectangle is nearly half its height, so the ends are almost
  // fully round; the half-pixel offsets keep the edges on pixel centres.
  pill.addRoundedRect(QRectF(0.5, 4.5, 249, 41), 20, 20);
  QLinearGradient g(0, 0, 250, 0);
  g.setColorAt(0, kDeepOrange);
  g.setColorAt(1, kOrange);
  p.fillPath(pill, g);
  DrawMark(p, QRectF(8, 9, 32, 32));
  QFont font(QStringLiteral("Liberation Sans"));
  font.setPixelSize(17);
  font.setBold(true);
  p.setFont(font);
  p.setPen(Qt::white);
  // The text box starts at x = 48, just right of the 32-pixel mark (8 to 40). It spans the pill's
  // height, so AlignVCenter centres the text on the pill.
  p.drawText(QRectF(48, 4, 196, 42), Qt::AlignVCenter | Qt::AlignLeft,
             QStringLiteral("Brenlow Software"));
  return image;
}

QImage AboutBackground() {
  // Opaque RGB32 without the Canvas fill: the cream fill just below covers every pixel before
  // anything else is drawn.
  QImage image(360, 334, QImage::Format_RGB32);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.fillRect(image.rect(), kCream);
  QLinearGradient band(0, 0, 360, 0);
  band.setColorAt(0, kDeepOrange);
  band.setColorAt(1, kOrange);
  // The band is 104 rows high, and its last three rows (101 to 103) are covered by the light
  // stripe.
  p.fillRect(QRect(0, 0, 360, 104), band);
  p.fillRect(QRect(0, 101, 360, 3), kLightOrange);
  // 148 + 64 / 2 = 180, half of 360, so the mark is centred horizontally in the band.
  DrawMark(p, QRectF(148, 18, 64, 64));
  p.setPen(QPen(QColor(0xF1, 0xC9, 0x96), 1));
  // A divider with 40-pixel margins on both sides, then a peach strip over the last 8 rows (326 to
  // 333).
  p.drawLine(40, 290, 320, 290);
  p.fillRect(QRect(0, 326, 360, 8), kPeach);
  return image;
}

// The application's icon at `size` pixels: the product mark on the orange of the logo.
QImage AppIcon(int size) {
  QImage image = Canvas(size, size);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  const qreal s = size;
  // The tile is inset 3% on every side: at 16 pixels that is 0.48, leaving a 15.04-wide tile with
  // a 3.2 corner radius. Its gradient runs from orange to deep orange, the reverse of the banner
  // gradients.
  const QRectF tile(s * 0.03, s * 0.03, s * 0.94, s * 0.94);
  QLinearGradient g(tile.topLeft(), tile.bottomRight());
  g.setColorAt(0, kOrange);
  g.setColorAt(1, kDeepOrange);
  p.setPen(Qt::NoPen);
  p.setBrush(g);
  p.drawRoundedRect(tile, s * 0.2, s * 0.2);
  DrawPage(p, QRectF(s * 0.2, s * 0.12, s * 0.5, s * 0.68));
  DrawTick(p, QRectF(s * 0.5, s * 0.48, s * 0.42, s * 0.42));
  return image;
}

// The icon of the file type: a presentation page carrying the application's mark.
QImage FileTypeIcon(int size) {
  QImage image = Canvas(size, size);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  const qreal s = size;
  DrawPage(p, QRectF(s * 0.14, s * 0.04, s * 0.66, s * 0.9));
  // The whole application icon is rendered at full size, then scaled down into the lower-right
  // square that is 48% of the size. At 256 pixels it fills 122.88 square from (128, 128) and
  // overlaps the page, which spans 14% to 80% of the width.
  p.drawImage(QRectF(s * 0.5, s * 0.5, s * 0.48, s * 0.48), AppIcon(size));
  return image;
}

// Both icons in the hicolor theme's layout under `folder`, at every usual size.
void SaveIcons(const QString& folder) {
  for (int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
    // %2 appears twice and arg(size) fills both, giving paths such as folder/hicolor/16x16/.
    const QString theme = QStringLiteral("%1/hicolor/%2x%2/").arg(folder).arg(size);
    // mkpath also creates every missing parent folder. Without it the Save below would fail and
    // only print a message.
    QDir().mkpath(theme + "apps");
    QDir().mkpath(theme + "mimetypes");
    Save(AppIcon(size), theme + "apps", "com.example.brenlow.PptmRepair");
    Save(FileTypeIcon(size), theme + "mimetypes", "application-x-zizo");
  }
}

// A toolbar image at 48 x 48: a soft tile with the command's symbol drawn large.
QImage ToolbarImage(const std::function<void(QPainter&)>& draw) {
  QImage image = Canvas(48, 48);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  // Scaling by two lets each drawing use 24-unit coordinates that fill the 48-pixel image; pen
  // widths double too, so a 1-unit outline becomes 2 pixels wide.
  p.scale(2.0, 2.0);
  draw(p);
  return image;
}

}  // namespace

int main(int argc, char** argv) {
  // The offscreen platform is chosen before QApplication is constructed, so the tool runs without
  // a display. It overwrites any value already in the environment.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  // Text drawing with QFont needs an application object to exist.
  QApplication app(argc, argv);
  // Without an argument the images go into the current folder; the argument is decoded with the
  // local 8-bit encoding.
  const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");
  QDir().mkpath(folder);
  Save(Header(), folder, "bitmap_316");
  Save(HeaderBand(), folder, "bitmap_315");
  Save(FooterBand(), folder, "bitmap_312");
  Save(FooterMark(), folder, "bitmap_311");
  Save(FileIcons(), folder, "bitmap_351");
  Save(ListBackground(), folder, "bitmap_352");
  Save(Button(23, 20,
              [](QPainter& p) {
                DrawFolder(p, QRectF(1.5, 3.5, 15, 12));
                DrawBadge(p, QRectF(12, 8, 10, 10), kGreen, true);
              }),
       folder, "button_331_select");
  Save(Button(23, 20,
              [](QPainter& p) {
                DrawPage(p, QRectF(2.5, 2.5, 11, 15));
                DrawTick(p, QRectF(11, 7, 11, 11));
              }),
       folder, "button_332_repair");
  Save(Button(23, 20,
              [](QPainter& p) {
                DrawPage(p, QRectF(2.5, 2.5, 11, 15));
                DrawBadge(p, QRectF(11, 7, 11, 11), kRed, false);
              }),
       folder, "button_333_remove");
  Save(Button(23, 20,
              [](QPainter& p) {
                QPolygonF octagon;
                // Corners at 22.5 + 45i degrees put flat edges at the top, bottom and sides. With
                // radius 8.5 around (11.5, 10), the top edge lies at about 10 - 8.5 × cos 22.5° ≈
                // 2.15.
                for (int i = 0; i < 8; ++i) {
                  qreal a = (22.5 + 45 * i) * M_PI / 180;
                  octagon << QPointF(11.5 + 8.5 * std::cos(a), 10 + 8.5 * std::sin(a));
                }
                p.setPen(QPen(QColor(0x8E, 0x1B, 0x14), 1));
                p.setBrush(kRed);
                p.drawPolygon(octagon);
                p.setPen(Qt::NoPen);
                p.setBrush(Qt::white);
                // The 7 by 7 white square is centred on (11.5, 10), the octagon's centre.
                p.drawRect(QRectF(8, 6.5, 7, 7));
              }),
       folder, "button_334_stop");
  Save(Button(23, 20,
              [](QPainter& p) {
                p.setPen(QPen(kBrown, 1));
                p.setBrush(kCream);
                p.drawRect(QRectF(3.5, 2.5, 10, 15));
                p.setBrush(kOrange);
                // The door is a parallelogram hinged on the frame's left edge, reaching 2 pixels
                // below the frame to look opened. The three lines after it form an arrow pointing
                // right, out of the frame.
                p.drawPolygon(QPolygonF({QPointF(3.5, 2.5), QPointF(9.5, 4.5), QPointF(9.5, 19.5),
                                         QPointF(3.5, 17.5)}));
                p.setPen(QPen(kDeepOrange, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
                p.drawLine(QPointF(13, 10), QPointF(21, 10));
                p.drawLine(QPointF(18, 7), QPointF(21, 10));
                p.drawLine(QPointF(18, 13), QPointF(21, 10));
              }),
       folder, "button_335_exit");
  Save(Button(23, 20,
              [](QPainter& p) {
                DrawFolder(p, QRectF(2.5, 3.5, 18, 13));
                p.setPen(Qt::NoPen);
                p.setBrush(Qt::white);
                for (int i = 0; i < 3; ++i)
                  p.drawEllipse(QPointF(7.5 + i * 4, 12), 1.3, 1.3);
              }),
       folder, "button_336_browse");
  Save(Button(20, 20,
              [](QPainter& p) {
                // A 20 by 20 disk: a blue body, a white label at the top, a pale lower panel, and
                // a blue slot drawn over the label.
                p.setPen(QPen(QColor(0x1F, 0x3E, 0x66), 1));
                p.setBrush(QColor(0x3B, 0x6E, 0xA8));
                p.drawRoundedRect(QRectF(2.5, 2.5, 15, 15), 2, 2);
                p.setBrush(Qt::white);
                p.drawRect(QRectF(5.5, 2.5, 9, 6));
                p.setBrush(QColor(0xD8, 0xE4, 0xF2));
                p.drawRect(QRectF(5.5, 11.5, 9, 6));
                p.setPen(Qt::NoPen);
                p.setBrush(QColor(0x3B, 0x6E, 0xA8));
                p.drawRect(QRectF(11, 3.5, 2, 4));
              }),
       folder, "button_337_save");
  Save(Splash(), folder, "bitmap_319_splash");
  Save(Logo(), folder, "bitmap_330_logo");
  Save(AboutBackground(), folder, "bitmap_327_about");
  Save(Button(20, 20, [](QPainter& p) { DrawTick(p, QRectF(2, 2, 16, 16)); }), folder,
       "button_359_ok");
  // The help symbol is a 20-unit disc with a centred bold question mark; ToolbarImage doubles it
  // to 40 pixels.
  auto help = [](QPainter& p) {
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x3B, 0x6E, 0xA8));
    p.drawEllipse(QRectF(2, 2, 20, 20));
    QFont f(QStringLiteral("Liberation Sans"));
    f.setPixelSize(15);
    f.setBold(true);
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(QRectF(2, 2, 20, 20), Qt::AlignCenter, QStringLiteral("?"));
  };
  auto about = [](QPainter& p) { DrawMark(p, QRectF(2, 2, 20, 20)); };
  // Each entry pairs an output file name with a drawing in 24-unit coordinates, which ToolbarImage
  // renders at 48 pixels.
  const std::pair<const char*, std::function<void(QPainter&)>> tools[] = {
      {"toolbar_32773_select",
       [](QPainter& p) {
         DrawFolder(p, QRectF(1.5, 4.5, 16, 13));
         DrawBadge(p, QRectF(12, 10, 11, 11), kGreen, true);
       }},
      {"toolbar_32774_remove",
       [](QPainter& p) {
         DrawPage(p, QRectF(3.5, 2.5, 12, 17));
         DrawBadge(p, QRectF(12, 10, 11, 11), kRed, false);
       }},
      {"toolbar_32775_repair",
       [](QPainter& p) {
         DrawPage(p, QRectF(3.5, 2.5, 12, 17));
         DrawTick(p, QRectF(12, 10, 11, 11));
       }},
      {"toolbar_32802_browse",
       [](QPainter& p) {
         DrawFolder(p, QRectF(2.5, 4.5, 19, 15));
         p.setPen(Qt::NoPen);
         p.setBrush(Qt::white);
         for (int i = 0; i < 3; ++i)
           p.drawEllipse(QPointF(7.5 + i * 4.5, 13.5), 1.4, 1.4);
       }},
      {"toolbar_32804_save",
       [](QPainter& p) {
         p.setPen(QPen(QColor(0x1F, 0x3E, 0x66), 1));
         p.setBrush(QColor(0x3B, 0x6E, 0xA8));
         p.drawRoundedRect(QRectF(3.5, 3.5, 17, 17), 2, 2);
         p.setBrush(Qt::white);
         p.drawRect(QRectF(6.5, 3.5, 11, 7));
         p.setBrush(QColor(0xD8, 0xE4, 0xF2));
         p.drawRect(QRectF(6.5, 13.5, 11, 7));
       }},
      {"toolbar_32788_help", help},
      {"toolbar_32785_about", about},
  };
  for (const auto& [name, draw] : tools)
    Save(ToolbarImage(draw), folder, name);
  // The theme icons go under an icons folder inside the output folder, in the layout SaveIcons
  // builds.
  SaveIcons(folder + QStringLiteral("/icons"));
  return 0;
}
