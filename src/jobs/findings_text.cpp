// The log's words for what the repair found.
#include "jobs/findings_text.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <set>
#include <vector>

#include "platform/os_error.h"
#include "salvage/part_kind.h"
#include "workspace/workspace.h"

namespace zizo {

// Joins items as "a", "a and b" or "a, b and c": the first item takes no separator, the last takes
// " and " and every other one takes ", ". An empty list gives an empty string.
std::string JoinedWithAnd(const std::vector<std::string>& items) {
  std::string text;
  for (size_t i = 0; i < items.size(); ++i) {
    text += i == 0 ? "" : i + 1 == items.size() ? " and " : ", ";
    text += items[i];
  }
  return text;
}

// Puts the count before the singular word only for exactly 1, so 0 and 2 both take the plural:
// Plural(0, "part", "parts") gives "0 parts".
std::string Plural(int count, const char* one, const char* many) {
  return std::to_string(count) + " " + (count == 1 ? one : many);
}

namespace {

// Writes the value in uppercase hexadecimal, padded with zeros to at least eight digits, so a
// CRC-32 of 0x1A2B gives "00001A2B".
std::string Hex(uint64_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "%08llX", static_cast<unsigned long long>(value));
  return text;
}

// The names fit after "says" or "gives" in ConflictText. A value outside the enum falls through to
// the empty string.
const char* WitnessName(Witness witness) {
  switch (witness) {
    case Witness::Header:
      return "its header";
    case Witness::Descriptor:
      return "the descriptor after its data";
    case Witness::Data:
      return "its data";
    case Witness::Directory:
      return "its central directory record";
  }
  return "";
}

// A CRC-32 is shown in hex, while sizes take a unit with singular and plural, e.g. 1 gives "1
// compressed byte" and 40 gives "40 bytes". A field outside the enum gives an empty string.
std::string FieldValue(Field field, uint64_t value) {
  switch (field) {
    case Field::Crc32:
      return Hex(value);
    case Field::CompressedSize:
      return std::to_string(value) + (value == 1 ? " compressed byte" : " compressed bytes");
    case Field::UncompressedSize:
      return std::to_string(value) + (value == 1 ? " byte" : " bytes");
  }
  return {};
}

// "its header says 1A2B3C4D, its data gives 5E6F7081"
std::string ConflictText(const Conflict& c) {
  // Only a CRC-32 conflict puts "the CRC-32 " before each value, so the line reads "its header
  // says the CRC-32 1A2B3C4D, its data gives the CRC-32 5E6F7081". A size conflict reads "its
  // header says 10 bytes, its data gives 12 bytes".
  const std::string what = c.field == Field::Crc32 ? "the CRC-32 " : "";
  return std::string(WitnessName(c.first)) + " says " + what + FieldValue(c.field, c.first_value) +
         ", " + WitnessName(c.second) + " gives " + what + FieldValue(c.field, c.second_value);
}

}  // namespace

// Takes the name by value, so the caller's string keeps its backslashes. Only '\\' is turned into
// '/', and no other character is touched.
std::string StoredName(std::string name) {
  std::replace(name.begin(), name.end(), '\\', '/');
  return name;
}

// PartNames::Stored shows names with forward slashes. Any other choice shows the entry name as the
// scan read it.
std::string NameOf(const std::string& entryName, PartNames names) {
  return names == PartNames::Stored ? StoredName(entryName) : entryName;
}

namespace {

// Offsets are said in decimal, e.g. "byte 4096".
std::string At(uint64_t offset) {
  return "byte " + std::to_string(offset);
}

// Why a part is not whole, in words.
std::string Evidence(const PartFinding& part) {
  std::string why;
  // The cases that break get the conflict appended after a colon. The cases that return carry
  // their whole reason themselves, so a conflict on those is never shown. Damage::None still
  // returns a reason, because a part not whole with no named damage is taken as a data/header
  // misfit.
  switch (part.damage) {
    case Damage::None:
      return "its data does not fit its header";
    case Damage::CrcMismatch:
      why = "its bytes do not give its CRC-32";
      break;
    case Damage::StreamBroken:
      why = "its deflate data breaks at " + At(part.at);
      break;
    case Damage::CutShort:
      why = "the file ends inside its data, at " + At(part.at);
      break;
    case Damage::TooLong:
      // When a conflict is attached, its first_value is read as the byte count the header states.
      return part.conflict
                 ? "its data gives more than the " + std::to_string(part.conflict->first_value) +
                       " bytes its header says"
                 : "its data gives more bytes than its header says";
    case Damage::SizesDisagree:
      why = "its sizes disagree";
      break;
    case Damage::NoEnd:
      why = "nothing tells where its data ends (its header is at " + At(part.header) + ")";
      break;
    case Damage::NotWellFormed:
      why = "its XML is not well-formed";
      break;
    case Damage::NoCrc:
      return "it has no CRC-32 to be checked by";
    case Damage::BudgetSpent:
      return "crafted headers before it used up what this file may spend on checks";
    case Damage::TooLargeToRecover:
      // Shifting right by 20 turns the byte limit into whole MiB, rounded down.
      return "its XML is damaged, and larger than the " +
             std::to_string(kLargestRecoveredXml >> 20) + " MB that are made whole here";
    case Damage::NotWritten:
      // An error of 0 means the name itself left nothing to write under. A nonzero error is the
      // file system's reason.
      return part.error == 0
                 ? "its name leaves no file name"
                 : "its name cannot be held by the file system (" + OsErrorText(part.error) + ")";
  }
  if (part.conflict) {
    why += ": " + ConflictText(*part.conflict);
  }
  return why;
}

// What was read again past the damage of a part recovered in part.
std::string ReadPastText(const PartFinding& part) {
  // Returns nothing when no shapes or runs were read again, so the caller's line ends at the
  // evidence.
  if (part.shapesReadPast + part.runsReadPast + part.cutRunsReadPast == 0) {
    return {};
  }
  std::vector<std::string> what;
  if (part.shapesReadPast > 0) {
    what.push_back(Plural(part.shapesReadPast, "whole shape", "whole shapes"));
  }
  if (part.runsReadPast > 0) {
    what.push_back(Plural(part.runsReadPast, "text run", "text runs"));
  }
  if (part.cutRunsReadPast > 0) {
    what.push_back("the whole words of " + Plural(part.cutRunsReadPast, "text run", "text runs") +
                   " the damage cut");
  }
  // Joined the way JoinedWithAnd joins. With 2 shapes and 1 run this gives "; past the damage, 2
  // whole shapes and 1 text run in a new text box were read again from byte 5000".
  std::string listed = what.front();
  for (size_t i = 1; i < what.size(); ++i) {
    listed += (i + 1 == what.size() ? " and " : ", ") + what[i];
  }
  // Only text runs are put in a new text box. Whole shapes read again add no such words.
  if (part.runsReadPast + part.cutRunsReadPast > 0) {
    listed += " in a new text box";
  }
  return "; past the damage, " + listed + " were read again from " + At(part.readPastAt);
}

// Every log line ends in "....\r\n". PartText depends on this exact suffix length when it inserts
// text before the ending.
LogText Line(const std::string& text, Colour colour = kBlack) {
  return {text + "....\r\n", colour};
}

// What to say of one part, whichever header it was read by.
std::optional<LogText> PartTextByItsHeader(const PartFinding& part, PartNames names) {
  // Starts with a space so it can follow the file's path on the log line.
  const std::string name = " part " + NameOf(part.name, names);
  switch (part.check) {
    case EntryCheck::Good:
      // A whole part is said only when something was taken out of it or its records conflicted.
      // Otherwise it stays silent.
      if (part.takenOut > 0) {
        return Line(name + " had its local header split by " + std::to_string(part.takenOut) +
                    " bytes of another file, from byte " + std::to_string(part.at) +
                    ", which were taken out; its CRC-32 proves it whole");
      }
      if (part.conflict) {
        return Line(name + " is whole by its CRC-32, though " + ConflictText(*part.conflict));
      }
      return std::nullopt;
    case EntryCheck::NotChecked:
      if (part.damage != Damage::NoCrc) {
        return std::nullopt;  // the plain scan checks nothing and says nothing
      }
      return Line(name + " has no CRC-32 to be checked by and is kept as found");
    case EntryCheck::Corrected:
      // One line only, chosen in order: bytes taken out first, then restored CR bytes, then
      // flipped bits.
      if (part.takenOut > 0) {
        return Line(name + " held " + std::to_string(part.takenOut) +
                    " bytes of another file inside its data, from byte " + std::to_string(part.at) +
                    ", which its CRC-32 found and took out");
      }
      if (part.restoredCrs > 0) {
        return Line(name + " lost " + std::to_string(part.restoredCrs) +
                    (part.restoredCrs == 1 ? " CR byte" : " CR bytes") +
                    " to a text-mode transfer, which its CRC-32 found and put back");
      }
      // Only a count of exactly 2 says two bits, and any other count is said as one.
      return Line(name +
                  (part.correctedBits == 2 ? " had two damaged bits, which its CRC-32 found"
                                           : " had one damaged bit, which its CRC-32 found") +
                  " and set right");
    case EntryCheck::CrcMismatch:
      // A plain CRC mismatch with a conflict shows the conflict itself in place of the generic
      // evidence.
      if (part.damage == Damage::CrcMismatch && part.conflict) {
        return Line(name + " does not match its CRC-32 (" + ConflictText(*part.conflict) +
                        ") and is kept as found",
                    kRed);
      }
      return Line(name + " is damaged (" + Evidence(part) + ") and is kept as found", kRed);
    case EntryCheck::Partial:
      return Line(name + " is damaged and was recovered in part (" + Evidence(part) + ")" +
                      ReadPastText(part),
                  kRed);
    case EntryCheck::Lost:
      // A part the machine refused to write gets no line here. SummaryOf counts it as unwritten
      // and not as lost.
      if (part.damage == Damage::NotWritten && IsMachineFailure(part.error)) {
        return std::nullopt;
      }
      return Line(name + " is lost: " + Evidence(part), kRed);
  }
  return std::nullopt;
}

}  // namespace

std::optional<LogText> PartText(const PartFinding& part, PartNames names) {
  std::optional<LogText> line = PartTextByItsHeader(part, names);
  // Parts read by their own local header are said as PartTextByItsHeader said them.
  if (!part.byDirectory) {
    return line;
  }
  const std::string witness =
      "was read where the central directory places it, as its local header is damaged";
  // A part read by the directory is worth a line even when it is whole and would otherwise be
  // silent.
  if (!line) {
    return Line(" part " + NameOf(part.name, names) + " " + witness +
                "; its CRC-32 proves it whole");
  }
  // Inserts the note before the "....\r\n" ending, so the line still ends as Line made it.
  line->text.insert(line->text.size() - std::string("....\r\n").size(), " (it " + witness + ")");
  return line;
}

LogText CopyText(const LeftOutCopy& copy, PartNames names) {
  // The three cases keep different copies. In the first two the later copy is kept, because the
  // earlier one belongs to another file or package. A plain repeat keeps the first copy.
  if (copy.gaveWay == GaveWay::InsideOverrun) {
    return Line(" part " + NameOf(copy.name, names) + " found at " + At(copy.header) +
                " lies inside the data of a stored part before it, which runs on past it, and is "
                "another file's; the copy found later is kept and this one is left out");
  }
  if (copy.gaveWay == GaveWay::BeforeOtherEnd) {
    return Line(" part " + NameOf(copy.name, names) + " found at " + At(copy.header) +
                " lies before the end record at " + At(copy.otherEnd) +
                " of another package, which the deck goes on after, and is that package's; the "
                "copy found later is kept and this one is left out");
  }
  return Line(" part " + NameOf(copy.name, names) + " appears again at " + At(copy.header) +
              "; the copy found first is kept and this one is left out");
}

std::optional<LogText> TextModeText(const SalvageFindings& salvage) {
  // Undone is said in black and NotUndone in red with the system's reason. A value outside the
  // enum says nothing.
  switch (salvage.textMode) {
    case TextMode::None:
      return std::nullopt;
    case TextMode::Undone:
      return Line(" was damaged by a text-mode transfer, which was undone");
    case TextMode::NotUndone:
      return Line(" was damaged by a text-mode transfer, which could not be undone: " +
                      OsErrorText(salvage.textModeError),
                  kRed);
  }
  return std::nullopt;
}

std::optional<LogText> SpacesForZerosText(const SalvageFindings& salvage) {
  // Both outcomes are red, because the re-save damaged the file even when the zeros were put back.
  switch (salvage.spacesForZeros) {
    case SpacesForZeros::None:
      return std::nullopt;
    case SpacesForZeros::PutBack:
      return Line(
          " was re-saved as text, which turned every zero byte into a space: the zero bytes were "
          "put back where the package's records call for them and where each part's CRC-32 "
          "proves them",
          kRed);
    case SpacesForZeros::NotPutBack:
      return Line(
          " was re-saved as text, which turned every zero byte into a space; they could "
          "not be put back: " +
              OsErrorText(salvage.spacesForZerosError),
          kRed);
  }
  return std::nullopt;
}

std::vector<LogText> TransferTexts(const TransferMarks& transfer) {
  std::vector<LogText> lines;
  // The web response line comes before the 7-bit line. Each one appears only when its mark was
  // found, so the result may hold zero, one or two lines.
  if (const std::optional<WebResponse>& response = transfer.webResponse) {
    // With headersEnd 312 this reads " ... bytes 0 to 312 hold its status line "HTTP/1.1 200 OK"
    // and headers".
    std::string text = " was saved with a web server's response around it: bytes 0 to " +
                       std::to_string(response->headersEnd) + " hold its status line \"" +
                       response->statusLine + "\" and headers";
    // The trailing page is mentioned only when its start offset was found.
    if (response->pageAt) {
      text += ", and the bytes from " + std::to_string(*response->pageAt) +
              " on a page after the package";
    }
    lines.push_back(Line(text + "; they are left out, and the package inside is repaired"));
  }
  if (transfer.highBitCleared) {
    lines.push_back(Line(
        " was sent through a 7-bit transfer, which cleared the high bit of every byte (no byte "
        "of it is over 127, which compressed data always has): no compressed part can be read, "
        "and only parts stored whole whose CRC-32 still holds are kept",
        kRed));
  }
  return lines;
}

LogText InnerPackageText(const InnerPackage& inner) {
  return Line(" bytes " + std::to_string(inner.start) + " to " + std::to_string(inner.end) +
                  " hold a package of their own (an embedded object, or another package); its "
                  "parts are left out",
              kRed);
}

LogText KeptAfterOtherPackageText(int count, uint64_t offset) {
  // Number agreement follows count: 1 gives "1 part ... is kept ... it is", and any other count
  // gives the plural forms.
  return Line(" " + std::to_string(count) + (count == 1 ? " part" : " parts") +
                  " found after byte " + std::to_string(offset) +
                  ", where another package seems to begin, " + (count == 1 ? "is" : "are") +
                  " kept as the deck's: by that package's relationships " +
                  (count == 1 ? "it is" : "they are") +
                  " not its own (a piece of another file inside the deck, as like as not)",
              kRed);
}

LogText OtherDirectoryText(const RecordSpan& records) {
  return Line(" bytes " + std::to_string(records.start) + " to " + std::to_string(records.end) +
                  " hold central directory records that place no part where this file holds "
                  "it (another package's, or a piece of another file inside this one); they "
                  "are not read",
              kRed);
}

LogText UnusableNameText(const UnusableName& unusable) {
  return Line(" the local header at " + At(unusable.header) + " names its part \"" + unusable.name +
                  "\", with control characters ('?' here) that no part's name may hold; its "
                  "part is left out",
              kRed);
}

LogText UnsaidNamesText(int count) {
  // Built up in place: a literal joined to a temporary string trips a false overlap warning.
  std::string text = " ";
  // Count 3 gives " 3 more local headers name their part"; 1 gives " 1 more local header names its
  // part".
  text += Plural(count, "more local header names its", "more local headers name their");
  text += " part with control characters; those parts are left out";
  return Line(text, kRed);
}

std::optional<LogText> RenamedText(const PartFinding& part, PartNames names) {
  const std::string stored = StoredName(part.name);
  std::string kept = EntryRelativePath(part.name);
  // Says nothing for a part that was not kept, one with no kept path, or one whose kept path
  // equals its slash-normalised stored name.
  if (!IsKept(part.check) || kept.empty() || kept == stored) {
    return std::nullopt;
  }
  // Turns the kept path back to backslashes so it reads in the same form as the scanned name
  // beside it.
  if (names == PartNames::AsScanned) {
    std::replace(kept.begin(), kept.end(), '/', '\\');
  }
  return Line(" part " + NameOf(part.name, names) + " is kept as " + kept +
              ": its name leads out of the package's folders or holds a colon, which a part's "
              "name may not");
}

LogText OtherPackageText(uint64_t offset) {
  return Line(" another package begins at " + At(offset) + "; its parts are left out", kRed);
}

LogText LeadingRunText(const LeadingRun& run) {
  const std::string before = " bytes 0 to " + std::to_string(run.end);
  // The two cases differ in what proved where the package starts. One is the directory's offsets,
  // and the other is a package start at a sector boundary after a cut-off part.
  if (run.byDirectory) {
    return Line(before +
                    " come before the package and hold parts of another file: the package's "
                    "central directory counts from " +
                    At(run.end) + " and places every part after it; those parts are left out",
                kRed);
  }
  return Line(before + " hold parts of another file: a package begins at " + At(run.end) +
                  ", on a sector's start where the part before it is cut off; those parts "
                  "are left out",
              kRed);
}

// Keys are lowercased with '/' for '\\', so lookups ignore case and separator style. When two
// failures share a key, emplace keeps the first error.
UnwrittenParts UnwrittenOf(const std::vector<PartFailure>& failures) {
  UnwrittenParts unwritten;
  for (const PartFailure& failure : failures) {
    std::string name = failure.entryName;
    for (char& c : name) {
      c = c == '\\' ? '/' : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    unwritten.emplace(name, failure.error);
  }
  return unwritten;
}

namespace {

// " could not be written (REASON)" when the machine refused `part`, else nothing.
std::optional<std::string> NotWritten(const UnwrittenParts& unwritten, const std::string& part) {
  // Only lowercases the name, matching the lowercase keys built by UnwrittenOf.
  std::string name = part;
  for (char& c : name) {
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  auto found = unwritten.find(name);
  if (found == unwritten.end()) {
    return std::nullopt;
  }
  return " could not be written (" + OsErrorText(found->second) + ")";
}

}  // namespace

LogText EditText(const CompletionEdit& edit, const UnwrittenParts& unwritten) {
  // Both lookups are made up front. Only WrittenAnew and EmptySlide use the part's, and only
  // RelationshipDropped uses the target's.
  const std::optional<std::string> part_not_written = NotWritten(unwritten, edit.part);
  const std::optional<std::string> target_not_written = NotWritten(unwritten, edit.target);
  switch (edit.kind) {
    case EditKind::WrittenAnew:
      // A part that was present but refused by the machine is said with that reason, not as
      // missing.
      if (part_not_written) {
        return Line(" part " + edit.part + *part_not_written + " and is written anew");
      }
      return Line(" part " + edit.part + " was missing and is written anew");
    case EditKind::Replaced:
      // Replaced falls back to a generic reason when the edit carries no detail.
      if (!edit.detail.empty()) {
        return Line(" part " + edit.part + " is written anew: " + edit.detail);
      }
      return Line(" part " + edit.part + " could not be read and is written anew");
    case EditKind::EmptySlide:
      if (part_not_written) {
        return Line(
            " slide " + edit.part + *part_not_written + " and keeps its place as an empty slide",
            kRed);
      }
      return Line(" slide " + edit.part + " was lost and keeps its place as an empty slide", kRed);
    case EditKind::Edited:
      return Line(" part " + edit.part + " is edited: " + edit.detail);
    case EditKind::SlideAdopted:
      return Line(" slide " + edit.part +
                  " was missing from the slide list and is put back into it");
    case EditKind::RelationshipAdded:
      return Line(" relationship " + edit.id + " of " + edit.part + " to " + edit.target +
                  " is added");
    case EditKind::RelationshipRepointed:
      return Line(" relationship " + edit.id + " of " + edit.part + " now points at " +
                  edit.target + " in place of the lost " + edit.was);
    case EditKind::RelationshipDropped:
      if (target_not_written) {
        return Line(" relationship " + edit.id + " of " + edit.part + " to " + edit.target +
                    ", which" + *target_not_written + ", is dropped");
      }
      return Line(" relationship " + edit.id + " of " + edit.part + " to lost part " + edit.target +
                  " is dropped");
    case EditKind::ContentTypeAdded:
      return Line(" " + edit.part + " now gives the content type of " + edit.target);
    case EditKind::LeftOut:
      return Line(" part " + edit.part + " is left out: " + edit.detail);
  }
  // Reached only for a kind outside the enum, and gives a default LogText.
  return {};
}

namespace {

// Content types named in the line of a part that was made to give many; the rest are counted.
constexpr size_t kContentTypesNamed = 5;

LogText ContentTypesText(const std::string& part, const std::vector<std::string>& targets) {
  // With a single type the line reads like EditText's own ContentTypeAdded line.
  if (targets.size() == 1) {
    return Line(" " + part + " now gives the content type of " + targets.front());
  }
  std::string named;
  // At most five targets are named. With 7 targets the list reads "a, b, c, d, e and 2 more". With
  // 3 it reads "a, b and c".
  const size_t shown = std::min(targets.size(), kContentTypesNamed);
  for (size_t i = 0; i < shown; ++i) {
    // " and " goes before the last named target only when every target is named. Otherwise ", " is
    // used and the count of the rest follows.
    named += (i == 0                                      ? ""
              : i + 1 == shown && shown == targets.size() ? " and "
                                                          : ", ") +
             targets[i];
  }
  if (shown < targets.size()) {
    named += " and " + std::to_string(targets.size() - shown) + " more";
  }
  return Line(" " + part + " now gives " + std::to_string(targets.size()) +
              " content types: those of " + named);
}

}  // namespace

std::vector<LogText> EditLines(const std::vector<CompletionEdit>& edits,
                               const UnwrittenParts& unwritten) {
  // What each part was made to give; its line stands where its first such edit does.
  std::map<std::string, std::vector<std::string>> content_types;
  // The first pass groups every ContentTypeAdded target under its part, keeping the order the
  // edits came in.
  for (const CompletionEdit& edit : edits) {
    if (edit.kind == EditKind::ContentTypeAdded)
      content_types[edit.part].push_back(edit.target);
  }
  std::vector<LogText> said;
  std::set<std::string> parts_said;
  // The second pass keeps the edits' order. Each other edit gives its own line, and each part's
  // grouped content-type line appears once, at its first such edit.
  for (const CompletionEdit& edit : edits) {
    if (edit.kind != EditKind::ContentTypeAdded) {
      said.push_back(EditText(edit, unwritten));
    } else if (parts_said.insert(edit.part).second) {
      said.push_back(ContentTypesText(edit.part, content_types[edit.part]));
    }
  }
  return said;
}

DeepSummary SummaryOf(const SalvageFindings& salvage, const PackageCompletion& completion) {
  DeepSummary s;
  // A part left out for its name is a part found and lost.
  const int unusable = static_cast<int>(salvage.unusableNames.size()) + salvage.unusableNamesUnsaid;
  // Parts left out for unusable names count as found and lost both, so found equals the parsed
  // parts plus those names.
  s.found = static_cast<int>(salvage.parts.size()) + unusable;
  s.lost = unusable;
  for (const PartFinding& part : salvage.parts) {
    if (!IsKept(part.check)) {
      // A part the machine could not write is the machine's failure, said as such.
      const bool machine = part.damage == Damage::NotWritten && IsMachineFailure(part.error);
      // A part that was not kept goes to exactly one of unwritten and lost.
      ++(machine ? s.unwritten : s.lost);
      continue;
    }
    // A kept part counts as recovered. It may also count under one of partial, corrected or
    // mismatches, since these follow its check.
    ++s.recovered;
    s.partial += part.check == EntryCheck::Partial ? 1 : 0;
    s.corrected += part.check == EntryCheck::Corrected ? 1 : 0;
    s.mismatches += part.check == EntryCheck::CrcMismatch ? 1 : 0;
  }
  // A part edited many times (content types given for every part of a large package, say) is
  // one part edited.
  std::set<std::string> edited;
  for (const CompletionEdit& edit : completion.edits) {
    switch (edit.kind) {
      // An empty slide is counted both as empty and as synthesised.
      case EditKind::EmptySlide:
        ++s.empty;
        ++s.synthesised;
        break;
      case EditKind::WrittenAnew:
      case EditKind::Replaced:
        ++s.synthesised;
        break;
      case EditKind::RelationshipDropped:
        ++s.dropped;
        break;
      // Every other kind, LeftOut and ContentTypeAdded among them, only adds its part to a set. So
      // a part edited ten times still counts once in edited.
      default:
        edited.insert(edit.part);
        break;
    }
  }
  s.edited = static_cast<int>(edited.size());
  s.rewritten = static_cast<int>(completion.lostAndWrittenAnew.size());
  // The parts the deck had that the file no longer holds at all: lost too, though not found.
  std::set<std::string> found;
  // Names are compared through RelationshipKey on both sides, so differently written names of one
  // part match.
  for (const PartFinding& part : salvage.parts) {
    found.insert(RelationshipKey(part.name));
  }
  // The set removes a part that is both rewritten and an empty slide from being counted twice.
  std::set<std::string> not_found;
  for (const std::string& part : completion.lostAndWrittenAnew) {
    not_found.insert(RelationshipKey(part));
  }
  for (const std::string& slide : completion.PartsOf(EditKind::EmptySlide)) {
    not_found.insert(RelationshipKey(slide));
  }
  // Only parts with no finding at all are counted. Example: 3 rewritten parts, one of which was
  // found damaged, give notFound 2.
  for (const std::string& part : not_found) {
    s.notFound += found.count(part) == 0 ? 1 : 0;
  }
  // Any rewritten part under "ppt/slides/_rels/" marks that slides may have lost their layout
  // links.
  s.layoutsAnew =
      std::any_of(completion.lostAndWrittenAnew.begin(), completion.lostAndWrittenAnew.end(),
                  [](const std::string& part) { return part.rfind("ppt/slides/_rels/", 0) == 0; });
  return s;
}

namespace {

// "3 lost", "4 lost (not found in the file)" or "17 lost (15 of them not found in the file)": a
// part the deck's lists name that the damage took whole is as lost as one found damaged beyond use.
std::string LostText(const DeepSummary& s) {
  std::string text = std::to_string(s.lost + s.notFound) + " lost";
  if (s.notFound > 0) {
    // lost == 0 means every lost part was never found in the file, so no count is given in
    // brackets.
    text += s.lost == 0 ? std::string(" (not found in the file)")
                        : " (" + std::to_string(s.notFound) + " of them not found in the file)";
  }
  return text;
}

}  // namespace

// Returns a raw string with its ending already added, so the caller picks the colour. The
// unwritten count is not shown here.
std::string DeepSummaryText(const DeepSummary& s) {
  std::string recovered = std::to_string(s.recovered) + " recovered";
  std::string how;
  // The brackets appear only when something was partial or corrected. Example: 10 recovered, 1
  // partial and 2 corrected give "10 recovered (1 in part, 2 corrected)".
  if (s.partial > 0) {
    how = std::to_string(s.partial) + " in part";
  }
  if (s.corrected > 0) {
    how += (how.empty() ? "" : ", ") + std::to_string(s.corrected) + " corrected";
  }
  if (!how.empty()) {
    recovered += " (" + how + ")";
  }
  // The counts of mismatches, lost, synthesised, edited and dropped are always shown, even at
  // zero.
  return " deep salvage: " + Plural(s.found, "part", "parts") + " found, " + recovered + ", " +
         Plural(s.mismatches, "CRC-32 mismatch", "CRC-32 mismatches") + ", " + LostText(s) + ", " +
         std::to_string(s.synthesised) + " synthesised, " + std::to_string(s.edited) + " edited, " +
         Plural(s.dropped, "relationship", "relationships") + " dropped....\r\n";
}

bool HasLosses(const DeepSummary& s) {
  // Corrections, edits, unwritten parts and parts not found do not count as losses by themselves.
  // Neither do synthesised parts, unless they are empty slides or rewritten lost parts.
  return s.lost + s.partial + s.mismatches + s.empty + s.dropped + s.rewritten > 0;
}

std::optional<LogText> LossesText(const DeepSummary& s) {
  if (!HasLosses(s)) {
    return std::nullopt;
  }
  std::string text;
  // The first item added gets a leading space and each later one gets ", ". Items with a count of
  // zero are skipped.
  auto add = [&text](int count, const std::string& what) {
    if (count > 0) {
      text += (text.empty() ? " " : ", ") + what;
    }
  };
  // Example: lost 2 of 12 and 1 empty slide give " lost to the damage: 2 of 12 parts found, 1
  // slide left empty....".
  add(s.lost, std::to_string(s.lost) + " of " + Plural(s.found, "part", "parts") + " found");
  // Partial parts and CRC mismatches are merged into one "kept damaged" count.
  add(s.partial + s.mismatches, std::to_string(s.partial + s.mismatches) + " kept damaged");
  add(s.empty, Plural(s.empty, "slide", "slides") + " left empty");
  add(s.dropped, Plural(s.dropped, "relationship", "relationships") + " to parts that are gone");
  add(s.rewritten, Plural(s.rewritten, "part", "parts") + " lost and written anew" +
                       (s.layoutsAnew ? " (slides may show another layout than they had)" : ""));
  return Line(" lost to the damage:" + text, kRed);
}

}  // namespace zizo
