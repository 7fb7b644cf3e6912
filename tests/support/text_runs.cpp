// The text runs of a slide as the tests read them.
#include "support/text_runs.h"

#include <algorithm>
#include <regex>
#include <sstream>

namespace zizo::testing {

// Only runs written as a bare <a:t> tag with no attributes and no markup inside are matched, and
// the text is returned as it stands, with entities left undecoded. `from` must not be past the end
// of `xml`.
std::vector<std::string> RunTexts(const std::string& xml, size_t from) {
  std::vector<std::string> runs;
  const std::regex run("<a:t>([^<]*)</a:t>");
  for (auto it = std::sregex_iterator(xml.begin() + static_cast<long>(from), xml.end(), run);
       it != std::sregex_iterator(); ++it) {
    runs.push_back((*it)[1].str());
  }
  return runs;
}

std::vector<std::string> WordsOf(const std::vector<std::string>& runs) {
  std::vector<std::string> words;
  for (const std::string& run : runs) {
    std::istringstream text(run);
    // Extraction with >> splits at any white space and skips runs of it. For example, the run "
    // a\tb " gives "a" and "b", and an empty run gives no words.
    for (std::string word; text >> word;) {
      words.push_back(word);
    }
  }
  return words;
}

bool WholeWordsOfARun(const std::string& piece, const std::vector<std::string>& runs) {
  return std::any_of(runs.begin(), runs.end(), [&piece](const std::string& run) {
    // Every occurrence is tried, overlapping ones too, because the search resumes one character
    // after the last hit. Only a space or the run's edge counts as a word boundary: for "a b" in
    // "xa b a b", the hit at 1 fails on 'x' and the hit at 5 succeeds.
    for (size_t at = run.find(piece); at != std::string::npos; at = run.find(piece, at + 1)) {
      const size_t end = at + piece.size();
      if ((at == 0 || run[at - 1] == ' ') && (end == run.size() || run[end] == ' ')) {
        return true;
      }
    }
    return false;
  });
}

}  // namespace zizo::testing
