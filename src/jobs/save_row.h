// Saving one repaired row: its package and, when asked, a copy of its pictures, with every
// line of its log block.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "jobs/save_names.h"
#include "jobs/view_ops.h"

namespace zizo {

// What a save job carries from row to row.
struct SaveRun {
  const JobParams* params = nullptr;
  std::string destination;  // as the user typed it
  bool with_media = false;
  SaveNames names;
  // The answer for every file already in the destination: the front end's, or the one the
  // user gave "for all"; nothing while each is asked.
  std::optional<ExistingAnswer> existing;
  // "<file>: <what was lost>" for each row not saved in full, for the closing message.
  std::vector<std::string> failures;
  int attempted = 0;        // repaired rows the save tried
  int whole = 0;            // of those, saved whole: the package and every picture asked for
  int saved = 0;            // packages written, whole or not
  int survivors_saved = 0;  // files not repaired whose surviving pictures and files were copied
};

// Packs row `row` (whose text is `name`) into the destination and, when asked, copies its
// pictures; logs each step, says in red what could not be written and why, and reports the row
// to on_saved (whole or not).
void SaveRow(SaveRun& run, int row, const std::string& name);

// Copies the pictures, sounds, movies and embedded files that survived of row `row`, which was
// not repaired, into its media folder, and says in red how many and where.
void SaveSurvivors(SaveRun& run, int row, const std::string& name);

// The failure lines of the closing message, as markup.
std::string SaveFailureSummary(const std::vector<std::string>& failures);

}  // namespace zizo
