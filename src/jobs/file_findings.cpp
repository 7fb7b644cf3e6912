// Whether anything of the presentation survived.
#include "jobs/file_findings.h"

#include <cctype>

namespace zizo {

bool HoldsPresentation(const SalvageFindings& findings) {
  for (const PartFinding& part : findings.parts) {
    if (!IsKept(part.check)) {
      continue;
    }
    std::string name = part.name;
    // Slashes become backslashes and letters lower case, so "PPT/Slides/Slide3.XML" becomes
    // "ppt\slides\slide3.xml".
    for (char& c : name) {
      c = c == '/' ? '\\' : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    for (const char* prefix : {"ppt\\slides\\slide", "ppt\\slidemasters\\slidemaster"}) {
      const std::string start(prefix);
      // After the prefix no further backslash may follow and the name must end ".xml", so parts in
      // subfolders such as "ppt\slides\slidex\a.xml" are rejected.
      if (name.rfind(start, 0) == 0 && name.find('\\', start.size()) == std::string::npos &&
          name.size() > 4 && name.compare(name.size() - 4, 4, ".xml") == 0) {
        return true;
      }
    }
  }
  return false;
}

}  // namespace zizo
