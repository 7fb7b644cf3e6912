// Shapes read past the damage put back into a slide.
#include "xml/shape_splice.h"

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <set>
#include <utility>

#include "xml/xml_recovery.h"

namespace zizo {

namespace {

// The elements a slide's shape tree holds, as a package writes their names.
constexpr const char* kShapeElements[] = {"p:sp", "p:pic", "p:cxnSp", "p:graphicFrame", "p:grpSp"};
constexpr std::string_view kTreeEnd = "</p:spTree>";

// Whether an element named `name` starts at `at` of `text`.
bool StartTagAt(std::string_view text, size_t at, std::string_view name) {
  if (text.compare(at, 1, "<") != 0 || text.compare(at + 1, name.size(), name) != 0)
    return false;
  const size_t after = at + 1 + name.size();
  return after < text.size() && (text[after] == '>' || text[after] == ' ' || text[after] == '/');
}

// Where the element named `name` that starts at `start` ends (past its end tag), counting the
// same elements nested in it; npos when it does not end in `text`.
size_t ElementEnd(std::string_view text, size_t start, std::string_view name) {
  const std::string end_tag = "</" + std::string(name) + ">";
  int depth = 0;
  for (size_t at = start; at < text.size();) {
    const size_t next = text.find('<', at);
    if (next == std::string_view::npos)
      return std::string_view::npos;
    if (StartTagAt(text, next, name)) {
      const size_t close = text.find('>', next);
      if (close == std::string_view::npos)
        return std::string_view::npos;
      if (text[close - 1] != '/')
        ++depth;
      else if (depth == 0)
        return close + 1;
      at = close + 1;
    } else if (text.compare(next, end_tag.size(), end_tag) == 0) {
      if (--depth == 0)
        return next + end_tag.size();
      at = next + end_tag.size();
    } else {
      at = next + 1;
    }
  }
  return std::string_view::npos;
}

// The namespace declarations of the document's root element.
std::string RootNamespaces(std::string_view xml) {
  size_t root = xml.find('<');
  while (root != std::string_view::npos && root + 1 < xml.size() &&
         (xml[root + 1] == '?' || xml[root + 1] == '!'))
    root = xml.find('<', root + 1);
  if (root == std::string_view::npos)
    return {};
  const size_t end = xml.find('>', root);
  std::string declarations;
  for (size_t at = xml.find("xmlns", root); at != std::string_view::npos && at < end;
       at = xml.find("xmlns", at + 1)) {
    const size_t quote = xml.find_first_of("\"'", at);
    if (quote == std::string_view::npos || quote > end)
      break;
    const size_t closing = xml.find(xml[quote], quote + 1);
    if (closing == std::string_view::npos || closing > end)
      break;
    declarations += ' ';
    declarations += xml.substr(at, closing + 1 - at);
  }
  return declarations;
}

// The shape ids (`id` of each cNvPr) in `xml`.
std::set<std::string> ShapeIds(std::string_view xml) {
  std::set<std::string> ids;
  for (size_t at = xml.find("cNvPr "); at != std::string_view::npos;
       at = xml.find("cNvPr ", at + 1)) {
    const size_t close = xml.find('>', at);
    const size_t id = xml.find(" id=\"", at);
    if (id == std::string_view::npos || id > close)
      continue;
    const size_t end = xml.find('"', id + 5);
    if (end != std::string_view::npos)
      ids.insert(std::string(xml.substr(id + 5, end - id - 5)));
  }
  return ids;
}

constexpr std::string_view kRunStart = "<a:t>";
constexpr std::string_view kRunEnd = "</a:t>";
constexpr std::string_view kSpace = " \t\r\n";

// Text of a run that may go into the text box: it holds more than white space and reads as
// XML text.
bool Readable(std::string_view run) {
  return run.find_first_not_of(kSpace) != std::string_view::npos &&
         IsWellFormedXml("<t>" + std::string(run) + "</t>");
}

bool InAny(size_t at, const std::vector<std::pair<size_t, size_t>>& ranges) {
  return std::any_of(ranges.begin(), ranges.end(),
                     [at](const auto& range) { return at >= range.first && at < range.second; });
}

// Text of a run read past the damage that goes into the text box.
struct FoundRun {
  std::string_view text;
  bool cut = false;  // the whole words of a run an unknown byte cuts
};

// The text runs of `text` outside the [from, to) ranges of `skip`, in the order they stand. A run
// whose bytes are all known is whole. A run cut by an unknown byte keeps the known words at its
// start, when its start tag is known, or at its end, when its end tag is: its content holds no '<',
// so the known bytes between the tag and the unknown one are its own; the word the unknown byte
// cuts is left out.
std::vector<FoundRun> KnownRuns(std::string_view text, char unknown,
                                const std::vector<std::pair<size_t, size_t>>& skip) {
  std::vector<FoundRun> runs;
  std::vector<size_t> whole_ends;  // where the end tags of whole runs stand, in order
  for (size_t at = text.find(kRunStart); at != std::string_view::npos;
       at = text.find(kRunStart, at + 1)) {
    const size_t from = at + kRunStart.size();
    const size_t end = text.find_first_of(std::string{'<', unknown}, from);
    if (end == std::string_view::npos || InAny(at, skip)) {
      continue;
    }
    if (text[end] == unknown) {
      // The words before the last white space are whole.
      const size_t cut = text.substr(from, end - from).find_last_of(kSpace);
      if (cut != std::string_view::npos && Readable(text.substr(from, cut))) {
        runs.push_back({text.substr(from, cut), true});
      }
      continue;
    }
    if (text.compare(end, kRunEnd.size(), kRunEnd) == 0) {
      whole_ends.push_back(end);
      if (Readable(text.substr(from, end - from))) {
        runs.push_back({text.substr(from, end - from), false});
      }
    }
  }
  for (size_t end = text.find(kRunEnd); end != std::string_view::npos;
       end = text.find(kRunEnd, end + 1)) {
    if (std::binary_search(whole_ends.begin(), whole_ends.end(), end) || InAny(end, skip)) {
      continue;
    }
    const size_t before = text.substr(0, end).find_last_of(std::string{'<', '>', unknown});
    if (before == std::string_view::npos || text[before] == '<') {
      continue;
    }
    // After a '>', the bytes are the run's whole text, its start tag's name not known; after an
    // unknown byte, the words after the first white space are whole.
    size_t from = before + 1;
    if (text[before] == unknown) {
      const size_t cut = text.substr(from, end - from).find_first_of(kSpace);
      if (cut == std::string_view::npos) {
        continue;
      }
      from += cut + 1;
    }
    if (Readable(text.substr(from, end - from))) {
      runs.push_back({text.substr(from, end - from), text[before] == unknown});
    }
  }
  std::sort(runs.begin(), runs.end(),
            [](const FoundRun& a, const FoundRun& b) { return a.text.data() < b.text.data(); });
  return runs;
}

// The largest numeric id among `ids`.
long LargestId(const std::set<std::string>& ids) {
  long largest = 0;
  for (const std::string& id : ids) {
    char* end = nullptr;
    const long value = std::strtol(id.c_str(), &end, 10);
    if (end != id.c_str() && *end == '\0') {
      largest = std::max(largest, value);
    }
  }
  return largest;
}

// Slide heights in EMU: both the 4:3 and the 16:9 slide are 7.5 inches high.
constexpr long kSlideHeight = 6858000;
constexpr long kMargin = 457200;
constexpr long kGap = 228600;
// The text box's height, and the least it is given below the shapes: with less room it goes to
// the top.
constexpr long kBoxHeight = 4572000;
constexpr long kLeastBoxHeight = 1371600;

// The number in the attribute `name` of the tag that starts at `tag` in `xml`, or nothing.
std::optional<long> AttributeNumber(std::string_view xml, size_t tag, std::string_view name) {
  const size_t close = xml.find('>', tag);
  const std::string pattern = std::string(" ").append(name).append("=\"");
  const size_t at = xml.find(pattern, tag);
  if (at == std::string_view::npos || at > close) {
    return std::nullopt;
  }
  const std::string digits(xml.substr(at + pattern.size(), 12));
  char* end = nullptr;
  const long value = std::strtol(digits.c_str(), &end, 10);
  return end != digits.c_str() && *end == '"' ? std::optional<long>(value) : std::nullopt;
}

// The lowest bottom edge of the shapes placed in `xml`: each offset's y with the height of the
// extent after it.
long LowestBottom(std::string_view xml) {
  long lowest = 0;
  for (size_t at = xml.find("<a:off "); at != std::string_view::npos;
       at = xml.find("<a:off ", at + 1)) {
    const size_t extent = xml.find("<a:ext ", at);
    const std::optional<long> y = AttributeNumber(xml, at, "y");
    const std::optional<long> height =
        extent == std::string_view::npos ? std::nullopt : AttributeNumber(xml, extent, "cy");
    if (y && height) {
      lowest = std::max(lowest, *y + *height);
    }
  }
  return lowest;
}

// A text box across the slide, holding each run as a paragraph: below `lowest`, the bottom edge
// of the lowest shape placed, where there is room, so that it covers none of them, else at the
// top.
std::string TextBox(long id, const std::vector<FoundRun>& runs, long lowest) {
  long top = std::max(kMargin, lowest + kGap);
  if (top + kLeastBoxHeight > kSlideHeight - kMargin) {
    top = kMargin;
  }
  const long height = std::min(kBoxHeight, kSlideHeight - kMargin - top);
  std::string box = R"(<p:sp><p:nvSpPr><p:cNvPr id=")" + std::to_string(id) +
                    R"(" name="Text read past the damage"/><p:cNvSpPr txBox="1"/><p:nvPr/>)"
                    R"(</p:nvSpPr><p:spPr><a:xfrm><a:off x="457200" y=")" +
                    std::to_string(top) + R"("/><a:ext cx="8229600" cy=")" +
                    std::to_string(height) +
                    R"("/></a:xfrm><a:prstGeom prst="rect">)"
                    R"(<a:avLst/></a:prstGeom></p:spPr><p:txBody><a:bodyPr wrap="square">)"
                    R"(<a:normAutofit/></a:bodyPr><a:lstStyle/>)";
  for (const FoundRun& run : runs) {
    box += "<a:p><a:r><a:t>" + std::string(run.text) + "</a:t></a:r></a:p>";
  }
  return box + "</p:txBody></p:sp>";
}

}  // namespace

SplicedShapes SpliceShapes(const std::string& recovered, const std::vector<std::string>& texts,
                           char unknown) {
  SplicedShapes result{recovered, 0};
  const size_t tree_end = recovered.rfind(kTreeEnd);
  if (tree_end == std::string::npos)
    return result;
  const std::string namespaces = RootNamespaces(recovered);
  std::set<std::string> ids = ShapeIds(recovered);
  std::string shapes;
  std::vector<FoundRun> runs;
  for (const std::string& text : texts) {
    std::vector<std::pair<size_t, size_t>> taken;
    for (size_t at = text.find('<'); at != std::string::npos; at = text.find('<', at + 1)) {
      for (const char* name : kShapeElements) {
        if (!StartTagAt(text, at, name))
          continue;
        const size_t end = ElementEnd(text, at, name);
        if (end == std::string::npos)
          break;
        const std::string_view shape(text.data() + at, end - at);
        const std::set<std::string> own = ShapeIds(shape);
        const bool new_ids = std::none_of(own.begin(), own.end(),
                                          [&ids](const std::string& id) { return ids.count(id); });
        if (shape.find(unknown) == std::string_view::npos && new_ids &&
            IsWellFormedXml("<w" + namespaces + ">" + std::string(shape) + "</w>")) {
          shapes += shape;
          ids.insert(own.begin(), own.end());
          ++result.shapes;
          taken.emplace_back(at, end);
          at = end - 1;
        }
        break;
      }
    }
    const std::vector<FoundRun> loose = KnownRuns(text, unknown, taken);
    runs.insert(runs.end(), loose.begin(), loose.end());
  }
  if (!runs.empty()) {
    const long lowest = std::max(LowestBottom(std::string_view(recovered).substr(0, tree_end)),
                                 LowestBottom(shapes));
    shapes += TextBox(LargestId(ids) + 1, runs, lowest);
    result.pieces = static_cast<int>(
        std::count_if(runs.begin(), runs.end(), [](const FoundRun& run) { return run.cut; }));
    result.runs = static_cast<int>(runs.size()) - result.pieces;
  }
  if (shapes.empty())
    return result;
  std::string spliced = recovered;
  spliced.insert(tree_end, shapes);
  if (!IsWellFormedXml(spliced))
    return {recovered, 0, 0, 0};
  result.xml = std::move(spliced);
  return result;
}

}  // namespace zizo
