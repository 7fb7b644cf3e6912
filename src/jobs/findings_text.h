// The log's words for what the repair found: one line per part that is not simply whole, per
// copy or package left out, per completion edit, and the deep-salvage summary. Each text comes
// after the file's path and carries its own line end.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "completion/package_completion.h"
#include "jobs/view_ops.h"
#include "salvage/salvage_findings.h"
#include "salvage/transfer_marks.h"

namespace zizo {

// A part's name as the package stores it ('/'-separated), from the entry table's spelling: the
// deep salvage's log names every part so, whether the salvage or completion found it.
std::string StoredName(std::string name);

// How a log names parts: deep salvage as the package stores them; the plain scan as the entry
// table spells them, as its log always has.
enum class PartNames { Stored, AsScanned };

// How the parts read in `mode` are named: deep salvage names them as stored in the work folder.
inline PartNames PartNamesIn(SalvageMode mode) {
  return mode == SalvageMode::Deep ? PartNames::Stored : PartNames::AsScanned;
}
std::string NameOf(const std::string& entryName, PartNames names);

// What to say of one part, or nothing: a part kept whole needs no word, and one lost to the
// machine is said with the machine's failures.
std::optional<LogText> PartText(const PartFinding& part, PartNames names = PartNames::Stored);

// What became of a text-mode transfer the file showed, or nothing when it showed none.
std::optional<LogText> TextModeText(const SalvageFindings& salvage);
// What became of zero bytes a text editor turned into spaces, or nothing when none were.
std::optional<LogText> SpacesForZerosText(const SalvageFindings& salvage);
// What a transfer left around or across the package: the web server's response saved with it,
// a 7-bit transfer's cleared high bits.
std::vector<LogText> TransferTexts(const TransferMarks& transfer);
LogText CopyText(const LeftOutCopy& copy, PartNames names = PartNames::Stored);
LogText InnerPackageText(const InnerPackage& inner);
// Parts of new names found after another package began, kept as the deck's.
LogText KeptAfterOtherPackageText(int count, uint64_t offset);
// Records of another package's directory inside the file, which are not read.
LogText OtherDirectoryText(const RecordSpan& records);
LogText UnusableNameText(const UnusableName& unusable);
LogText UnsaidNamesText(int count);
// What to say of a part kept under another name than it was stored under, or nothing: a name
// that leads out of the package's folders ("../../x" is kept as "x") or holds a colon.
std::optional<LogText> RenamedText(const PartFinding& part, PartNames names);
LogText OtherPackageText(uint64_t offset);
LogText LeadingRunText(const LeadingRun& run);
// The parts the machine could not write, by their name in the package ('/'-separated, lower
// case), with the errno: what completion then did in their place is said with the reason.
using UnwrittenParts = std::map<std::string, int>;
UnwrittenParts UnwrittenOf(const std::vector<PartFailure>& failures);

LogText EditText(const CompletionEdit& edit, const UnwrittenParts& unwritten = {});

// The lines of every edit completion made, in its order, but the content types a part was made
// to give are said in one line for that part, however many they are.
std::vector<LogText> EditLines(const std::vector<CompletionEdit>& edits,
                               const UnwrittenParts& unwritten = {});

// "a", "a and b", "a, b and c".
std::string JoinedWithAnd(const std::vector<std::string>& items);

// "1 part", "2 parts": `count` with the word its number calls for.
std::string Plural(int count, const char* one, const char* many);

// The counts of the summary line.
struct DeepSummary {
  int found = 0;             // parts of the package the scan found
  int recovered = 0;         // kept in the work folder, whole or not
  int partial = 0;           // of those, damaged parts kept with what came before the damage
  int corrected = 0;         // of those, parts whose flipped bit was found and set right
  int mismatches = 0;        // of those, parts kept as found although damaged
  int lost = 0;              // parts lost to the damage (or to their names)
  int unwritten = 0;         // parts the machine could not write
  int synthesised = 0;       // parts written anew
  int empty = 0;             // of those, lost slides that keep their place as empty slides
  int edited = 0;            // parts completion changed otherwise: edited, or relationships added
  int dropped = 0;           // relationships removed because their part was lost
  int rewritten = 0;         // parts the deck had, lost and written anew
  int notFound = 0;          // of those, parts the file held nothing of
  bool layoutsAnew = false;  // among them a slide's relationships: the slide's layout may differ
};

DeepSummary SummaryOf(const SalvageFindings& salvage, const PackageCompletion& completion);

// The summary line's text after the path, e.g. " deep salvage: 12 parts found, ...\r\n".
std::string DeepSummaryText(const DeepSummary& summary);

// Whether the package lost anything to the damage: a part found and lost or kept damaged, a
// slide that is empty now, a relationship to a part that is gone, a part the deck had that is
// written anew.
bool HasLosses(const DeepSummary& summary);

// The red line after the summary when the package lost anything; nothing when it did not.
std::optional<LogText> LossesText(const DeepSummary& summary);

}  // namespace zizo
