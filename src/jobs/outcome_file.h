// The outcome of a file's repair kept as text beside its work folder, so that the save can put
// it beside the saved package: a user who opens the destination later still reads what is lost.
#pragma once

#include <string>
#include <system_error>
#include <vector>

#include "jobs/view_ops.h"

namespace zizo {

// Where the outcome of the repair into `folder` is kept: beside it in the work root, never
// inside it (the packer packs every file of the folder), under a short name of its own.
std::string OutcomeFilePath(const std::string& folder);

// The text of the outcome file: the file's name, its plain outcome, then every part-level line.
std::string OutcomeFileText(const std::string& path, const std::vector<LogText>& sentences,
                            const std::vector<LogText>& details);

// Writes `text` as the outcome of `folder`, whole or not at all.
[[nodiscard]] std::error_code WriteOutcomeFile(const std::string& folder, const std::string& text);

// "VORNEX_deck.zizo.txt" beside "VORNEX_deck.zizo": where the save puts a package's outcome.
std::string OutcomeFileName(const std::string& packagePath);

// Whether the repair into `folder` kept an outcome: the deck lost something.
bool HasOutcomeFile(const std::string& folder);

// Copies the outcome of the repair into `folder` beside the package saved at `packagePath`,
// whole or not at all, replacing a file of that name.
[[nodiscard]] std::error_code SaveOutcomeFile(const std::string& folder,
                                              const std::string& packagePath);

}  // namespace zizo
