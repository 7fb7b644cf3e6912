// Part names of a package do not tell case apart: "PPT/Slides/Slide1.xml" is the part
// "ppt/slides/slide1.xml". The spelling a file's first name gave each folder and part is kept
// for every later name that differs from it only in ASCII case.
#pragma once

#include <string>
#include <unordered_map>

namespace zizo {

class PartSpelling {
 public:
  // `name` with each of its folders and itself spelled as first seen ('/' and '\\' both end a
  // folder).
  std::string Canonical(const std::string& name);

 private:
  // Lower-case path prefix -> its first spelling.
  std::unordered_map<std::string, std::string> first_;
};

}  // namespace zizo
