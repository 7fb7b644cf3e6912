// Part names of a package as its relationships write them: a relationship's target resolved
// against the part that owns it, and where a part's relationships are kept. Names are
// '/'-separated and relative to the package root.
#pragma once

#include <string>
#include <vector>

namespace zizo {

// The part a relationship target names, relative to the package root; `source` is the part
// that owns the relationships ("ppt/presentation.xml", or "" for the package itself). A target
// that is only a fragment names `source`.
std::string ResolveTarget(const std::string& source, const std::string& target);

// "ppt/slides/_rels/slide1.xml.rels" for "ppt/slides/slide1.xml".
std::string RelsPartOf(const std::string& part);
// "ppt/slides/slide1.xml" for "ppt/slides/_rels/slide1.xml.rels": the part whose relationships
// a relationships part holds; empty for a name that is no relationships part.
std::string PartOfRels(const std::string& rels);
// "ppt/slides/" for "ppt/slides/slide1.xml".
std::string FolderOf(const std::string& part);
// The non-empty segments of a '/'-separated path.
std::vector<std::string> SplitPath(const std::string& path);

}  // namespace zizo
