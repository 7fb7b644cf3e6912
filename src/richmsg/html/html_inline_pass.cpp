// The inline layout of the markup renderer: one pass (measure or draw) over a run of text and
// tags without tables, placing text, images and rules on lines and breaking lines where a
// maximum width asks for it.
#include <QVector>
#include <algorithm>
#include <cmath>

#include "richmsg/html/html_tables.h"
#include "richmsg/html/velo_html_drawer.h"

namespace zizo {

namespace {

// Bounds for values no real message needs: repeat counts of br and t, and image sizes.
constexpr int kMaxRepeat = 1000;
constexpr int kMaxImagePixels = 4096;
// A picture is drawn no larger than a screen of 2560 x 1600: larger, it could not show whole in
// any box, and scaling it would take hundreds of megabytes.
constexpr int64_t kLargestImageArea = int64_t{2560} * 1600;

// Break positions: just after one of these characters.
bool BreaksAfter(QChar c) {
  return QStringLiteral(" -.,!:;)}]?").contains(c);
}

}  // namespace

// The state of one pass over the text.
struct CVeloHtmlDrawer::Pass {
  Pass(CVeloHtmlDrawer& owner, DeviceContext& context, QRect area, bool measure, HtmlStyle start)
      : self(owner),
        dc(context),
        rect(area),
        measuring(measure),
        style(std::move(start)),
        line_index(owner.line_cursor_),
        link_counter(owner.link_counter_) {}

  CVeloHtmlDrawer& self;
  DeviceContext& dc;
  QRect rect;
  bool measuring;
  HtmlStyle style;
  QVector<HtmlStyle> stack;
  int x = 0;
  int y = 0;
  bool placed = false;  // something moved x on the current line
  int justify_extra = 0;
  int justify_remainder = 0;
  Line current;
  int widest = 0;
  int& line_index;
  int& link_counter;

  int Available() const { return rect.width(); }

  void Select() {
    dc.SelectFont(FontOfStyle(style));
    const ColorRef colour = self.enabled_ ? style.color : self.disabled_colour_;
    dc.SetTextColor(colour);
    dc.SetBkColor(style.background);
    dc.SetBkMode(style.background_mode == 2 ? BkMode::Opaque : BkMode::Transparent);
  }

  // Where a line starts in the draw pass: by its alignment and recorded width.
  void StartLine() {
    x = rect.left();
    placed = false;
    current = Line{};
    current.align = style.text_align;
    if (measuring || line_index >= self.lines_.size())
      return;
    const Line& line = self.lines_[line_index];
    const int width = line.width + Available() * line.percent / 100;
    if (line.align == 1)
      x = rect.left() + (Available() - width) / 2;
    if (line.align == 2)
      x = rect.left() + Available() - width;
    // A justified line that ended by wrapping spreads its spare pixels over its spaces.
    justify_extra = 0;
    justify_remainder = 0;
    if (line.align == 3 && line.wrapped && line.spaces > 0 && Available() > width) {
      justify_extra = (Available() - width) / line.spaces;
      justify_remainder = (Available() - width) % line.spaces;
    }
  }

  // Ends the line: y moves down by its height, ascent plus descent, which the draw pass takes
  // from the measure pass's record so that both passes agree on every line's place.
  void EndLine(bool wrapped) {
    int height = 0;
    if (measuring) {
      if (current.ascent + current.descent == 0) {
        current.ascent = dc.Metrics().ascent;
        current.descent = dc.Metrics().descent;
      }
      current.wrapped = wrapped;
      current.width = x - rect.left();
      self.lines_.append(current);
      widest = std::max(widest, current.width);
      height = current.ascent + current.descent;
    } else {
      height = LineHeight();
    }
    y += height;
    ++line_index;
    StartLine();
  }

  // A break with a count: the line ends, and each further count is an empty line as high as it.
  void Break(int count) {
    const int ascent = current.ascent, descent = current.descent;
    EndLine(false);
    for (int i = 1; i < count; ++i) {
      if (measuring && ascent + descent > 0) {
        current.ascent = ascent;
        current.descent = descent;
      }
      EndLine(false);
    }
  }

  // The current line's box in the draw pass (height and descent from the measure pass).
  int LineHeight() const {
    if (measuring || line_index >= self.lines_.size())
      return dc.Metrics().height;
    return self.lines_[line_index].ascent + self.lines_[line_index].descent;
  }
  int LineDescent() const {
    if (measuring || line_index >= self.lines_.size())
      return dc.Metrics().descent;
    return self.lines_[line_index].descent;
  }

  void PlaceText(const QString& run) {
    if (self.observer_)
      self.observer_(run, style);
    const QSize size = dc.TextExtent(run);
    const TextMetrics m = dc.Metrics();
    if (measuring) {
      current.ascent = std::max(current.ascent, m.ascent);
      current.descent = std::max(current.descent, m.height - m.ascent);
      current.spaces += static_cast<int>(run.count(QLatin1Char(' ')));
    } else {
      const int top = rect.top() + y;
      const int H = LineHeight(), D = LineDescent();
      int text_top = top + H - D - m.ascent;  // baseline
      if (style.vertical_align == 0)
        text_top = top;
      if (style.vertical_align == 1)
        text_top = top + (H - m.height) / 2;
      if (style.vertical_align == 2)
        text_top = top + H - m.ascent;  // for text the object's height is its ascent
      if (justify_extra > 0 || justify_remainder > 0) {
        // Word by word, each space widened as the justification asks.
        int word_x = x;
        for (const QString& piece : run.split(QLatin1Char(' '))) {
          dc.TextOut(word_x, text_top, piece);
          word_x += dc.TextExtent(piece + QLatin1Char(' ')).width() + justify_extra +
                    (justify_remainder-- > 0 ? 1 : 0);
        }
        const int spaces = static_cast<int>(run.count(QLatin1Char(' ')));
        x += spaces * justify_extra;
      } else {
        dc.TextOut(x, text_top, run);
      }
      if (style.overline) {
        const int thickness = style.weight >= 700 ? 2 : 1;
        dc.SetPen(1, thickness, self.enabled_ ? style.color : self.disabled_colour_);
        dc.Line(QPoint(x, text_top), QPoint(x + size.width(), text_top));
      }
      if (style.link_kind != 0) {
        self.links_.append({QRect(x, text_top, size.width(), m.height), style.link_kind,
                            link_counter, style.link_target});
      }
    }
    x += size.width();
    placed = true;
  }

  void Text(QString run) {
    run = Transform(run, style.text_transform);
    if (self.max_width_ <= 0) {
      PlaceText(run);
      return;
    }
    // The break positions (just after each break character) are found once for the run; each
    // line then measures only prefixes about as long as itself, so that the work grows with
    // the text, not with its square or cube.
    QVector<int> breaks;
    for (int i = 0; i < run.size(); ++i) {
      if (BreaksAfter(run[i]))
        breaks.append(i + 1);
    }
    int start = 0;
    int first_break = 0;  // index of the first break after `start`
    while (start < run.size()) {
      while (first_break < breaks.size() && breaks[first_break] <= start)
        ++first_break;
      const int room = rect.left() + Available() - x;
      auto fits = [&](int end) {
        return dc.TextExtent(run.mid(start, end - start)).width() <= room;
      };
      // Candidates are the breaks after `start`, then the run's end; the widths of their
      // prefixes grow, so the last that fits is found by galloping and halving.
      const int candidates = static_cast<int>(breaks.size()) - first_break + 1;
      auto candidate = [&](int k) {
        return k + 1 < candidates ? breaks[first_break + k] : static_cast<int>(run.size());
      };
      const int fitting = LastThatFits(candidates, [&](int k) { return fits(candidate(k)); });
      if (fitting == candidates - 1) {
        PlaceText(run.mid(start));  // the rest fits on this line
        return;
      }
      int cut = fitting >= 0 ? candidate(fitting) : -1;
      if (cut < 0 && placed) {
        EndLine(true);
        continue;
      }
      if (cut < 0) {
        // An empty line takes as many characters as fit, at least one.
        const int length = static_cast<int>(run.size()) - start;
        cut = start + 1 +
              std::max(0, LastThatFits(length - 1, [&](int k) { return fits(start + k + 2); }) + 1);
      }
      QString head = run.mid(start, cut - start);
      while (head.endsWith(QLatin1Char(' ')))
        head.chop(1);
      if (!head.isEmpty())
        PlaceText(head);
      start = cut;
      EndLine(true);
    }
  }

  // The largest k in [0, count) for which `fits(k)` holds, where fits is true up to some k and
  // false after it; -1 when it holds for none. Costs about 2 log2(k) calls.
  template <typename Fits>
  static int LastThatFits(int count, Fits fits) {
    if (count <= 0 || !fits(0))
      return -1;
    int good = 0, step = 1;
    while (good + step < count && fits(good + step)) {
      good += step;
      step *= 2;
    }
    int bad = std::min(good + step, count);  // first k known not to fit (or count)
    while (bad - good > 1) {
      const int middle = good + (bad - good) / 2;
      if (fits(middle))
        good = middle;
      else
        bad = middle;
    }
    return good;
  }

  void Push(const QString& group) {
    style.group = group;
    stack.append(style);
  }

  void Close(const QString& group) {
    if (!stack.isEmpty() && stack.last().group == group) {
      style = stack.takeLast();
      Select();
    }
  }

  void Tag(const HtmlToken& tag) {
    const QString name = tag.text;
    if (name.startsWith(QLatin1Char('/'))) {
      static const QMap<QString, QString> kGroups = {
          {"b", "bold"},         {"i", "italic"},        {"em", "italic"},
          {"u", "underline"},    {"s", "strikeout"},     {"strike", "strikeout"},
          {"font", "font"},      {"left", "left"},       {"center", "center"},
          {"right", "right"},    {"justify", "justify"}, {"baseline", "baseline"},
          {"top", "top"},        {"vcenter", "vcenter"}, {"middle", "vcenter"},
          {"bottom", "vcenter"}, {"span", "span"},       {"a", "link"},
          {"body", "body"},      {"h1", "h1"},           {"h2", "h2"},
          {"h3", "h3"},          {"h4", "h4"},           {"h5", "h5"},
          {"h6", "h6"},          {"code", "code"},       {"pre", "pre"},
          {"big", "big"},        {"small", "small"},     {"sub", "sub"},
          {"sup", "sup"}};
      auto group = kGroups.find(name.mid(1));
      if (group != kGroups.end())
        Close(group.value());
      return;
    }
    if (name == QStringLiteral("b")) {
      Push(QStringLiteral("bold"));
      style.weight = std::min(900, style.weight * 2);
    } else if (name == QStringLiteral("i") || name == QStringLiteral("em")) {
      Push(QStringLiteral("italic"));
      style.italic = !style.italic;
    } else if (name == QStringLiteral("u")) {
      Push(QStringLiteral("underline"));
      style.underline = !style.underline;
    } else if (name == QStringLiteral("s") || name == QStringLiteral("strike")) {
      Push(QStringLiteral("strikeout"));
      style.strikeout = !style.strikeout;
    } else if (name == QStringLiteral("font")) {
      Push(QStringLiteral("font"));
      Font(tag);
    } else if (name == QStringLiteral("left") || name == QStringLiteral("center") ||
               name == QStringLiteral("right") || name == QStringLiteral("justify")) {
      Push(name);
      style.text_align = name == QStringLiteral("left")     ? 0
                         : name == QStringLiteral("center") ? 1
                         : name == QStringLiteral("right")  ? 2
                                                            : 3;
      if (!placed)
        current.align = style.text_align;
    } else if (name == QStringLiteral("baseline") || name == QStringLiteral("top")) {
      Push(name);
      style.vertical_align = name == QStringLiteral("top") ? 0 : 3;
    } else if (name == QStringLiteral("vcenter") || name == QStringLiteral("middle") ||
               name == QStringLiteral("bottom")) {
      Push(QStringLiteral("vcenter"));
      style.vertical_align = name == QStringLiteral("bottom") ? 2 : 1;
    } else if (QStringList{"body", "h1", "h2", "h3", "h4", "h5", "h6", "code", "pre", "big",
                           "small", "sub", "sup"}
                   .contains(name)) {
      Push(name);
      self.ApplyRule(name, style, dc);
    } else if (name == QStringLiteral("span")) {
      Push(QStringLiteral("span"));
      self.ApplyRule(QLatin1Char('.') + tag.Attribute(QStringLiteral("class")), style, dc);
    } else if (name == QStringLiteral("a")) {
      Push(QStringLiteral("link"));
      style.link_kind = 2;
      style.link_target.clear();
      if (tag.HasAttribute(QStringLiteral("href"))) {
        style.link_kind = 1;
        style.link_target = tag.Attribute(QStringLiteral("href"));
      }
      if (tag.HasAttribute(QStringLiteral("msg"))) {
        style.link_kind = 2;
        style.link_target = tag.Attribute(QStringLiteral("msg"));
      }
      ++link_counter;
      self.ApplyRule(
          link_counter == self.hovered_ ? QStringLiteral("a:hover") : QStringLiteral("a:link"),
          style, dc);
    } else if (name == QStringLiteral("br")) {
      int count = 1;
      if (!tag.attributes.isEmpty())
        count = std::clamp(tag.attributes.first().first.toInt(), 1, kMaxRepeat);
      Break(count);
      return;
    } else if (name == QStringLiteral("t")) {
      int count = tag.attributes.isEmpty() ? 1 : tag.attributes.first().first.toInt();
      count = std::clamp(count, 1, kMaxRepeat);
      const int offset = x - rect.left();
      if (offset % self.tab_size_ != 0) {
        x = rect.left() + (offset / self.tab_size_ + 1) * self.tab_size_;
        --count;
      }
      x += count * self.tab_size_;
      placed = true;
      return;
    } else if (name == QStringLiteral("hr")) {
      Rule(tag);
      return;
    } else if (name == QStringLiteral("string")) {
      // A string resource, drawn as one run and never wrapped.
      const bool in_library = tag.HasAttribute(QStringLiteral("iddll"));
      const int id =
          tag.Attribute(in_library ? QStringLiteral("iddll") : QStringLiteral("idres")).toInt();
      const QString text =
          self.strings_ ? self.strings_(id, tag.Attribute(QStringLiteral("srcdll"))) : QString();
      if (!text.isEmpty()) {
        const int kept = self.max_width_;
        self.max_width_ = 0;
        Text(text);
        self.max_width_ = kept;
      }
      return;
    } else if (name == QStringLiteral("bmp") || name == QStringLiteral("icon") ||
               name == QStringLiteral("ilst")) {
      Image(tag);
      return;
    } else {
      return;  // an unknown tag is ignored with its brackets
    }
    Select();
  }

  void Font(const HtmlToken& tag) {
    const LengthContext context{dc.TextExtent(QStringLiteral("x")).width(), dc.Metrics().height};
    if (!tag.Attribute(QStringLiteral("face")).isEmpty())
      style.face = tag.Attribute(QStringLiteral("face"));
    if (tag.HasAttribute(QStringLiteral("size")))
      style.size = ParseLength(tag.Attribute(QStringLiteral("size")), style.size, context, true);
    if (tag.HasAttribute(QStringLiteral("color")))
      ParseColour(tag.Attribute(QStringLiteral("color")), style.color);
    if (tag.HasAttribute(QStringLiteral("weight")))
      ApplyDeclarations(QStringLiteral("font-weight:") + tag.Attribute(QStringLiteral("weight")),
                        style, context);
    if (tag.HasAttribute(QStringLiteral("bkgnd"))) {
      const QString value = tag.Attribute(QStringLiteral("bkgnd"));
      if (value == QStringLiteral("transparent"))
        style.background_mode = 1;
      else if (ParseColour(value, style.background))
        style.background_mode = 2;
    }
    const QString letters = tag.Attribute(QStringLiteral("style"));
    bool on = true;
    for (QChar c : letters) {
      if (c == QLatin1Char('-')) {
        on = false;
        continue;
      }
      if (c == QLatin1Char('+')) {
        on = true;
        continue;
      }
      if (c == QLatin1Char('b'))
        style.weight = on ? 700 : 400;
      if (c == QLatin1Char('i'))
        style.italic = on;
      if (c == QLatin1Char('u'))
        style.underline = on;
      if (c == QLatin1Char('s'))
        style.strikeout = on;
      if (c == QLatin1Char('o'))
        style.overline = on;
      on = true;
    }
  }

  // Style letters of an image: g grey, d disabled (darkened), l light, s shadow.
  static int ImageStyle(const QString& letters) {
    int s = 0;
    if (letters.contains(QLatin1Char('g')))
      s |= kStyleGrey;
    if (letters.contains(QLatin1Char('d')))
      s |= kStyleDark;
    if (letters.contains(QLatin1Char('l')))
      s |= kStyleLight;
    if (letters.contains(QLatin1Char('s')))
      s |= kStyleHardShadow;
    return s;
  }

  void Image(const HtmlToken& tag) {
    QImage image = self.LoadImage(tag);
    if (image.isNull())
      return;  // an image that cannot be loaded takes no space
    if (tag.text == QStringLiteral("ilst")) {
      const int cx = tag.Attribute(QStringLiteral("cx"), QString::number(image.height())).toInt();
      const int cy = tag.Attribute(QStringLiteral("cy"), QString::number(image.height())).toInt();
      const int index = tag.Attribute(QStringLiteral("index"), QStringLiteral("0")).toInt();
      if (cx <= 0 || cy <= 0)
        return;
      if (index < 0 || cx > kMaxImagePixels || cy > kMaxImagePixels ||
          int64_t{index} * cx >= image.width())
        return;
      image = image.copy(index * cx, 0, cx, cy);
    }
    auto scaled = [&](const char* attribute, int natural) {
      const QString value = tag.Attribute(QLatin1String(attribute), QStringLiteral("100%"));
      const int64_t pixels = value.endsWith(QLatin1Char('%'))
                                 ? int64_t{natural} * value.chopped(1).toInt() / 100
                                 : value.toInt();
      return static_cast<int>(std::clamp<int64_t>(pixels, -1, kMaxImagePixels + 1));
    };
    int w = scaled("width", image.width()), h = scaled("height", image.height());
    if (w <= 0 || h <= 0)
      return;
    if (int64_t{w} * h > kLargestImageArea) {
      const double shrink = std::sqrt(static_cast<double>(kLargestImageArea) / (int64_t{w} * h));
      w = std::max(1, static_cast<int>(w * shrink));
      h = std::max(1, static_cast<int>(h * shrink));
    }
    const QString letters = tag.Attribute(QStringLiteral("style"));
    const int normal = ImageStyle(letters);
    const int hot = ImageStyle(tag.Attribute(QStringLiteral("hotstyle"), letters));
    const bool shadow = (normal | hot) & kStyleHardShadow;
    const int total_w = w + (shadow ? 2 : 0), total_h = h + (shadow ? 2 : 0);
    if (self.max_width_ > 0 && placed && x + total_w > rect.left() + Available())
      EndLine(true);
    if (measuring) {
      current.ascent = std::max(current.ascent, total_h);
      placed = true;
      x += total_w;
      return;
    }
    const int top = rect.top() + y;
    const int H = LineHeight(), D = LineDescent();
    int image_top = top + H - D - total_h;
    if (style.vertical_align == 0)
      image_top = top;
    if (style.vertical_align == 1)
      image_top = top + (H - total_h) / 2;
    if (style.vertical_align == 2)
      image_top = top + H - total_h;
    BitmapDrawOptions options;
    const bool hovered = style.link_kind != 0 && link_counter == self.hovered_;
    options.style = self.enabled_ ? (hovered ? hot : normal)
                                  : (kStyleSingleColour | (normal & kStyleHardShadow));
    options.other_style = hovered ? normal : hot;
    options.single_colour = self.disabled_colour_;
    if (tag.HasAttribute(QStringLiteral("mask"))) {
      options.mask_enabled =
          ParseColour(tag.Attribute(QStringLiteral("mask")), options.mask_colour);
    }
    self.draw_manager_.DrawBitmap(dc, x, image_top, w, h, image, options);
    if (style.link_kind != 0) {
      self.links_.append({QRect(x, image_top, total_w, total_h), style.link_kind, link_counter,
                          style.link_target});
    }
    x += total_w;
    placed = true;
  }

  void Rule(const HtmlToken& tag) {
    HtmlStyle rule_style = style;
    self.ApplyRule(QStringLiteral("hr"), rule_style, dc);
    const QString width_text = tag.Attribute(QStringLiteral("width"), QStringLiteral("100%"));
    const bool percent = width_text.endsWith(QLatin1Char('%'));
    const int width = std::clamp(percent ? width_text.chopped(1).toInt() : width_text.toInt(), 0,
                                 percent ? 100 : kMaxImagePixels);
    const int thickness =
        std::clamp(tag.Attribute(QStringLiteral("size"), QStringLiteral("1")).toInt(), 1, 100);
    ColorRef colour = rule_style.color;
    if (tag.HasAttribute(QStringLiteral("color")))
      ParseColour(tag.Attribute(QStringLiteral("color")), colour);
    if (measuring) {
      if (percent)
        current.percent += width;
      else
        x += width;
      current.ascent = std::max(current.ascent, (thickness + 8) / 2);
      current.descent = std::max(current.descent, thickness + 8 - (thickness + 8) / 2);
    } else {
      const int pixels = percent ? Available() * width / 100 : width;
      const int middle = rect.top() + y + LineHeight() / 2;
      dc.SetPen(1, thickness, self.enabled_ ? colour : self.disabled_colour_);
      dc.Line(QPoint(x, middle), QPoint(x + pixels, middle));
      x += pixels;
    }
    placed = true;
  }
};

QSize CVeloHtmlDrawer::LayoutInline(DeviceContext& dc, const QString& text, const QRect& rect,
                                    const HtmlStyle& style, bool measuring) {
  Pass pass(*this, dc, rect, measuring, style);
  pass.Select();
  pass.StartLine();
  for (const HtmlToken& token : TokenizeHtml(text)) {
    if (token.is_tag)
      pass.Tag(token);
    else
      pass.Text(token.text);
  }
  if (pass.placed)
    pass.EndLine(false);
  return QSize(pass.widest, pass.y);
}

}  // namespace zizo
