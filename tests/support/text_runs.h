// The text runs of a slide as the tests read them: the text between <a:t> and </a:t>, and its
// words.
#pragma once

#include <string>
#include <vector>

namespace zizo::testing {

// The text of every run in `xml` from `from` on.
std::vector<std::string> RunTexts(const std::string& xml, size_t from = 0);

// The words of `runs`, split at white space.
std::vector<std::string> WordsOf(const std::vector<std::string>& runs);

// Whether `piece` is one or more whole words of one of `runs`, as they stand there.
bool WholeWordsOfARun(const std::string& piece, const std::vector<std::string>& runs);

}  // namespace zizo::testing
