// Part names of a package as its relationships write them.
#include "xml/part_names.h"

#include <cctype>
#include <sstream>

namespace zizo {

namespace {

std::string PercentDecoded(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size() &&
        std::isxdigit(static_cast<unsigned char>(text[i + 1])) &&
        std::isxdigit(static_cast<unsigned char>(text[i + 2]))) {
      out += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

std::string Lower(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z')
      c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

}  // namespace

std::vector<std::string> SplitPath(const std::string& path) {
  std::vector<std::string> parts;
  std::stringstream stream(path);
  std::string part;
  while (std::getline(stream, part, '/')) {
    if (!part.empty())
      parts.push_back(part);
  }
  return parts;
}

std::string ResolveTarget(const std::string& source, const std::string& target) {
  std::string path = PercentDecoded(target.substr(0, target.find('#')));
  // A reference with nothing before its fragment ("#_ftn1", a footnote's place) names the
  // document it stands in; its fragment never names a part of its own.
  if (path.empty())
    return source;
  path = path[0] == '/' ? path.substr(1) : FolderOf(source) + path;
  std::vector<std::string> parts;
  for (const std::string& part : SplitPath(path)) {
    if (part == ".")
      continue;
    if (part == "..") {
      if (!parts.empty())
        parts.pop_back();
      continue;
    }
    parts.push_back(part);
  }
  std::string resolved;
  for (const std::string& p : parts)
    resolved += (resolved.empty() ? "" : "/") + p;
  return resolved;
}

std::string FolderOf(const std::string& part) {
  const size_t slash = part.rfind('/');
  return slash == std::string::npos ? std::string() : part.substr(0, slash + 1);
}

std::string RelsPartOf(const std::string& part) {
  const size_t slash = part.rfind('/');
  const std::string file = slash == std::string::npos ? part : part.substr(slash + 1);
  return FolderOf(part) + "_rels/" + file + ".rels";
}

std::string PartOfRels(const std::string& rels) {
  // Part names match without regard to case: "_RELS/" is a relationships folder too.
  const std::string lower = Lower(rels);
  const size_t folder = lower.rfind("_rels/");
  if (folder == std::string::npos || rels.size() < folder + 6 + 5 ||
      lower.compare(lower.size() - 5, 5, ".rels") != 0)
    return {};
  return rels.substr(0, folder) + rels.substr(folder + 6, rels.size() - folder - 6 - 5);
}

}  // namespace zizo
