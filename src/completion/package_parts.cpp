// The parts of a work folder as package completion sees them.
#include "completion/package_parts.h"

#include <algorithm>
#include <cctype>
#include <sstream>

#include "completion/part_content_types.h"
#include "workspace/content_types.h"
#include "xml/xml_document.h"

namespace zizo::completion {

namespace fs = std::filesystem;

bool PartList::Has(const std::string& name) const {
  return lower.count(AsciiLower(name)) != 0;
}

void PartList::Add(const std::string& name) {
  if (lower.insert(AsciiLower(name)).second)
    names.push_back(name);
}

PartList ListParts(const fs::path& folder) {
  PartList parts;
  std::error_code error;
  fs::recursive_directory_iterator it(folder, error), end;
  for (; !error && it != end; it.increment(error)) {
    if (!it->is_regular_file(error) || it->is_symlink(error))
      continue;
    std::string name = it->path().lexically_relative(folder).generic_string();
    if (name != kContentTypesName)
      parts.Add(name);
  }
  return parts;
}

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

}  // namespace

std::string ResolveTarget(const std::string& base, const std::string& target) {
  std::string path = PercentDecoded(target.substr(0, target.find('#')));
  path = !path.empty() && path[0] == '/' ? path.substr(1) : base + path;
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
  const size_t folder = rels.rfind("_rels/");
  if (folder == std::string::npos || rels.size() < folder + 6 + 5)
    return {};
  return rels.substr(0, folder) + rels.substr(folder + 6, rels.size() - folder - 6 - 5);
}

std::string RelativeTarget(const std::string& from, const std::string& target) {
  const std::vector<std::string> a = SplitPath(from), b = SplitPath(target);
  size_t common = 0;
  while (common < a.size() && common + 1 < b.size() && a[common] == b[common])
    ++common;
  std::string relative;
  for (size_t i = common; i < a.size(); ++i)
    relative += "../";
  for (size_t i = common; i < b.size(); ++i)
    relative += b[i] + (i + 1 < b.size() ? "/" : "");
  return relative;
}

std::vector<Relationship> RelationshipsOf(xmlDoc* rels, const std::string& base) {
  std::vector<Relationship> found;
  xmlNode* root = rels ? xmlDocGetRootElement(rels) : nullptr;
  if (root == nullptr || !IsElement(root, "Relationships"))
    return found;
  for (xmlNode* rel = root->children; rel != nullptr; rel = rel->next) {
    if (!IsElement(rel, "Relationship"))
      continue;
    const bool external = AttributeText(rel, "TargetMode") == "External";
    found.push_back({AttributeText(rel, "Id"), AttributeText(rel, "Type"),
                     external ? std::string() : ResolveTarget(base, AttributeText(rel, "Target")),
                     rel});
  }
  return found;
}

bool IsOfficeRel(const std::string& type, const char* last) {
  return type == OfficeRel(last);
}

std::string OfficeRel(const char* last) {
  return std::string(kOfficeRelPrefix) + last;
}

std::string NewRelationshipId(std::set<std::string>& used) {
  for (int n = 1;; ++n) {
    std::string id = "rId" + std::to_string(n);
    if (used.insert(id).second)
      return id;
  }
}

void AddRelationship(xmlNode* root, const std::string& id, const std::string& type,
                     const std::string& target) {
  xmlNode* rel = xmlNewChild(root, root->ns, X("Relationship"), nullptr);
  xmlNewProp(rel, X("Id"), X(id.c_str()));
  xmlNewProp(rel, X("Type"), X(type.c_str()));
  xmlNewProp(rel, X("Target"), X(target.c_str()));
}

bool WritePart(xmlDoc* doc, const fs::path& folder, const std::string& name, PartList& parts,
               PackageCompletion& result) {
  const fs::path path = folder / name;
  std::error_code error;
  fs::create_directories(path.parent_path(), error);
  if (error || !WriteXmlFile(doc, path.string()))
    return false;
  parts.Add(name);
  result.synthesised.push_back(name);
  return true;
}

std::vector<std::string> NumberedParts(const PartList& parts, const std::string& folder,
                                       const std::string& stem) {
  std::vector<std::pair<unsigned long, std::string>> numbered;
  const std::string prefix = AsciiLower(folder + stem);
  for (const std::string& name : parts.names) {
    const std::string lower = AsciiLower(name);
    if (lower.rfind(prefix, 0) != 0 || lower.size() <= prefix.size() + 4 ||
        lower.compare(lower.size() - 4, 4, ".xml") != 0)
      continue;
    const std::string digits = lower.substr(prefix.size(), lower.size() - prefix.size() - 4);
    if (digits.empty() || digits.size() > 9 ||
        !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
      continue;
    numbered.emplace_back(std::stoul(digits), name);
  }
  std::sort(numbered.begin(), numbered.end());
  std::vector<std::string> ordered;
  for (auto& [number, name] : numbered)
    ordered.push_back(name);
  return ordered;
}

}  // namespace zizo::completion
