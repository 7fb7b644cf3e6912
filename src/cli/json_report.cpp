// The --report file.
#include "cli/json_report.h"

#include <cerrno>
#include <cstdio>

#include "jobs/outcome_text.h"
#include "platform/atomic_file.h"

namespace zizo {

namespace {

// Each enum value maps to a fixed hyphenated name; a value outside the switch falls through to the
// default after it, so the report always gets a string.
const char* CheckName(EntryCheck check) {
  switch (check) {
    case EntryCheck::NotChecked:
      return "not-checked";
    case EntryCheck::Good:
      return "good";
    case EntryCheck::CrcMismatch:
      return "crc-mismatch";
    case EntryCheck::Corrected:
      return "corrected";
    case EntryCheck::Partial:
      return "partial";
    case EntryCheck::Lost:
      return "lost";
  }
  return "not-checked";
}

const char* DamageName(Damage damage) {
  switch (damage) {
    case Damage::None:
      return "none";
    case Damage::CrcMismatch:
      return "crc-mismatch";
    case Damage::StreamBroken:
      return "stream-broken";
    case Damage::CutShort:
      return "cut-short";
    case Damage::TooLong:
      return "too-long";
    case Damage::SizesDisagree:
      return "sizes-disagree";
    case Damage::NoEnd:
      return "no-end";
    case Damage::NotWellFormed:
      return "not-well-formed";
    case Damage::NoCrc:
      return "no-crc";
    case Damage::BudgetSpent:
      return "budget-spent";
    case Damage::NotWritten:
      return "not-written";
    case Damage::TooLargeToRecover:
      return "too-large-to-recover";
  }
  return "none";
}

const char* EditName(EditKind kind) {
  switch (kind) {
    case EditKind::WrittenAnew:
      return "written-anew";
    case EditKind::Replaced:
      return "replaced";
    case EditKind::EmptySlide:
      return "empty-slide";
    case EditKind::Edited:
      return "edited";
    case EditKind::SlideAdopted:
      return "slide-adopted";
    case EditKind::RelationshipAdded:
      return "relationship-added";
    case EditKind::RelationshipRepointed:
      return "relationship-repointed";
    case EditKind::RelationshipDropped:
      return "relationship-dropped";
    case EditKind::ContentTypeAdded:
      return "content-type-added";
    case EditKind::LeftOut:
      return "left-out";
  }
  return "edited";
}

const char* SlideStateName(SlideState state) {
  switch (state) {
    case SlideState::Whole:
      return "whole";
    case SlideState::InPart:
      return "in-part";
    case SlideState::Damaged:
      return "damaged";
    case SlideState::Empty:
      return "empty";
    case SlideState::Unchecked:
      return "unchecked";
  }
  return "whole";
}

const char* KindName(ShownKind kind) {
  switch (kind) {
    case ShownKind::Picture:
      return "picture";
    case ShownKind::Chart:
      return "chart";
    case ShownKind::Diagram:
      return "diagram";
    case ShownKind::SoundOrMovie:
      return "sound-or-movie";
    case ShownKind::Embedded:
      return "embedded";
    case ShownKind::Notes:
      return "notes";
    case ShownKind::Other:
      break;
  }
  return "other";
}

const char* DesignName(DesignState design) {
  switch (design) {
    case DesignState::Kept:
      return "kept";
    case DesignState::PartLost:
      return "part-lost";
    case DesignState::Replaced:
      return "replaced";
  }
  return "kept";
}

// `value` must already be JSON, because only the name is quoted here: Member("at", "12") gives
// "at":12.
std::string Member(const char* name, const std::string& value) {
  return JsonString(name) + ":" + value;
}

std::string Number(uint64_t value) {
  return std::to_string(value);
}

std::string Bool(bool value) {
  return value ? "true" : "false";
}

// Built by appending: GCC 12 at -O3 sees a false overlap in "{" + std::string.
template <typename T, typename F>
std::string Array(const std::vector<T>& items, F each) {
  // Items are joined by commas with no spaces, and an empty vector gives [].
  std::string text = "[";
  for (size_t i = 0; i < items.size(); ++i) {
    if (i > 0)
      text += ',';
    text += each(items[i]);
  }
  text += ']';
  return text;
}

std::string Object(std::initializer_list<std::string> members) {
  std::string text = "{";
  for (const std::string& member : members) {
    // A size above 1 means a member already follows the opening brace, so commas go only between
    // members; no members give {}.
    if (text.size() > 1)
      text += ',';
    text += member;
  }
  text += '}';
  return text;
}

std::string ItemJson(const ItemOutcome& item) {
  // Any item state other than Lost is written as "damaged".
  return Object({Member("kind", JsonString(KindName(item.kind))),
                 Member("part", JsonString(item.part)),
                 Member("state", JsonString(item.state == ItemState::Lost ? "lost" : "damaged"))});
}

std::string SlideJson(const SlideOutcome& slide) {
  return Object({Member("number", Number(static_cast<uint64_t>(slide.number))),
                 Member("part", JsonString(slide.part)),
                 Member("state", JsonString(SlideStateName(slide.state))),
                 Member("linksLost", Bool(slide.linksLost)),
                 Member("losses", Array(slide.items, ItemJson))});
}

std::string PartJson(const PartFinding& part, SalvageMode mode) {
  // The reason is the log's sentence for this part, trimmed for JSON: trailing line ends and
  // periods go, then one leading space, so " Cut short.\r\n" becomes "Cut short". A part the log
  // says nothing about gets an empty reason.
  std::optional<LogText> said = PartText(part, PartNamesIn(mode));
  std::string reason = said ? said->text : std::string();
  while (!reason.empty() &&
         (reason.back() == '\n' || reason.back() == '\r' || reason.back() == '.'))
    reason.pop_back();
  if (!reason.empty() && reason.front() == ' ')
    reason.erase(0, 1);
  return Object({Member("name", JsonString(StoredName(part.name))),
                 Member("check", JsonString(CheckName(part.check))),
                 Member("damage", JsonString(DamageName(part.damage))),
                 Member("at", Number(part.at)), Member("byDirectory", Bool(part.byDirectory)),
                 Member("reason", JsonString(reason))});
}

std::string EditJson(const CompletionEdit& edit) {
  return Object({Member("kind", JsonString(EditName(edit.kind))),
                 Member("part", JsonString(edit.part)), Member("id", JsonString(edit.id)),
                 Member("target", JsonString(edit.target)), Member("was", JsonString(edit.was)),
                 Member("detail", JsonString(edit.detail))});
}

// "lost" adds lost and not-found parts, so "notFound" is a share of it: lost 2 and notFound 1 give
// "lost":3 and "notFound":1.
std::string SummaryJson(const DeepSummary& s) {
  return Object({Member("found", Number(static_cast<uint64_t>(s.found))),
                 Member("recovered", Number(static_cast<uint64_t>(s.recovered))),
                 Member("inPart", Number(static_cast<uint64_t>(s.partial))),
                 Member("corrected", Number(static_cast<uint64_t>(s.corrected))),
                 Member("crcMismatches", Number(static_cast<uint64_t>(s.mismatches))),
                 Member("lost", Number(static_cast<uint64_t>(s.lost + s.notFound))),
                 Member("notFound", Number(static_cast<uint64_t>(s.notFound))),
                 Member("unwritten", Number(static_cast<uint64_t>(s.unwritten))),
                 Member("synthesised", Number(static_cast<uint64_t>(s.synthesised))),
                 Member("emptySlides", Number(static_cast<uint64_t>(s.empty))),
                 Member("edited", Number(static_cast<uint64_t>(s.edited))),
                 Member("relationshipsDropped", Number(static_cast<uint64_t>(s.dropped)))});
}

}  // namespace

// Files keep the order of `paths`, and each starts as not-repaired, exit 1, saved "not-asked"
// until events arrive.
JsonReport::JsonReport(std::vector<std::string> paths, SalvageMode mode) : mode_(mode) {
  for (std::string& path : paths) {
    File file;
    file.path = std::move(path);
    files_.push_back(std::move(file));
  }
}

JsonReport::File* JsonReport::FileOf(const std::string& path) {
  // Matches the exact string and returns the first match, so a path given twice gets all its
  // events on its first entry while the second keeps the defaults.
  for (File& file : files_) {
    if (file.path == path)
      return &file;
  }
  return nullptr;
}

void JsonReport::Record(const FileRecord& record) {
  File* file = FileOf(record.path);
  // A path not in the list, or a record without findings, leaves the report unchanged.
  if (file == nullptr || record.findings == nullptr)
    return;
  const FileFindings& findings = *record.findings;
  std::vector<std::string> members = {
      Member("slides", Array(record.deck.slides, SlideJson)),
      Member("design", JsonString(DesignName(record.deck.design))),
      Member("macros", JsonString(record.deck.macrosLost      ? "lost"
                                  : record.deck.macrosDamaged ? "damaged"
                                                              : "kept")),
      Member("elsewhere", Array(record.deck.elsewhere, ItemJson)),
      Member("outcome",
             Array(record.sentences, [](const LogText& line) { return JsonString(line.text); }))};
  // The summary is added only for findings that were checked.
  if (findings.Checked())
    members.push_back(Member("summary", SummaryJson(record.summary)));
  members.push_back(Member("parts", Array(findings.salvage.parts, [this](const PartFinding& part) {
                             return PartJson(part, mode_);
                           })));
  members.push_back(Member("edits", Array(findings.completion.edits, EditJson)));
  // Each member is stored with a leading comma so Text can splice the string straight after the
  // fixed members; a second Record for the same path replaces the first.
  file->record.clear();
  for (const std::string& member : members) {
    file->record += ',';
    file->record += member;
  }
}

void JsonReport::Repaired(const std::string& path, RepairOutcome outcome) {
  File* file = FileOf(path);
  if (file == nullptr)
    return;
  // Verdict and exit are set together, overwriting any exit a Saved call set before, so a failed
  // save keeps its exit of 1 only when Saved comes after this.
  switch (outcome) {
    case RepairOutcome::Whole:
      file->verdict = "whole";
      file->exit = 0;
      break;
    case RepairOutcome::WithLosses:
      file->verdict = "repaired-with-losses";
      file->exit = 3;
      break;
    case RepairOutcome::Failed:
      file->verdict = "not-repaired";
      file->exit = 1;
      break;
  }
}

void JsonReport::Saved(const std::string& path, bool whole) {
  if (File* file = FileOf(path)) {
    file->saved = whole ? "whole" : "not-whole";
    // A failed save raises exit to 1, but a whole save leaves the repair's exit as it is.
    if (!whole)
      file->exit = 1;
  }
}

std::string JsonReport::Text() const {
  // Built by hand rather than with Object so the files array holds one file per line; the text
  // ends with "]}" and a line break.
  std::string text = "{";
  text += Member("tool", JsonString("zizo-repair"));
  text += ',';
  text += Member("mode", JsonString(mode_ == SalvageMode::Deep ? "deep" : "plain"));
  text += ',';
  text += Member("files", "[");
  for (size_t i = 0; i < files_.size(); ++i) {
    const File& file = files_[i];
    text += i == 0 ? "\n" : ",\n";
    std::string object =
        Object({Member("path", JsonString(file.path)), Member("verdict", JsonString(file.verdict)),
                Member("exit", Number(static_cast<uint64_t>(file.exit))),
                Member("saved", JsonString(file.saved))});
    // Inserting at size - 1 puts the stored members before the closing brace, and their leading
    // comma follows the "saved" member.
    object.insert(object.size() - 1, file.record);
    text += object;
  }
  text += "\n]}\n";
  return text;
}

namespace {

// The length of the well-formed UTF-8 sequence at `at`, or 0 when its bytes are none.
size_t Utf8Length(const std::string& text, size_t at) {
  const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
  // The second-byte ranges follow UTF-8's rules: after E0 only A0 to BF (no overlong forms), after
  // ED only 80 to 9F (no surrogates), after F0 90 to BF, after F4 80 to 8F (nothing past
  // U+10FFFF). C0, C1, F5 and up, and continuation bytes cannot lead a sequence.
  const unsigned char lead = byte(at);
  size_t length = 0;
  unsigned char low = 0x80, high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    low = lead == 0xE0 ? 0xA0 : 0x80;
    high = lead == 0xED ? 0x9F : 0xBF;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    low = lead == 0xF0 ? 0x90 : 0x80;
    high = lead == 0xF4 ? 0x8F : 0xBF;
  } else {
    return 0;
  }
  // The length check comes before any read past `at`, so a sequence cut off by the end of the
  // text, such as a lone C3 as last byte, gives 0.
  if (at + length > text.size() || byte(at + 1) < low || byte(at + 1) > high)
    return 0;
  for (size_t i = 2; i < length; ++i) {
    if (byte(at + i) < 0x80 || byte(at + i) > 0xBF)
      return 0;
  }
  return length;
}

}  // namespace

std::string JsonString(const std::string& text) {
  std::string out = "\"";
  for (size_t at = 0; at < text.size(); ++at) {
    const unsigned char c = static_cast<unsigned char>(text[at]);
    if (c >= 0x80) {
      // A name's bytes that are no UTF-8 become the replacement character: the report stays
      // valid JSON whatever the file system holds.
      const size_t length = Utf8Length(text, at);
      out += length == 0 ? std::string("\uFFFD") : text.substr(at, length);
      at += length == 0 ? 0 : length - 1;
      continue;
    }
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        if (c < 0x20 || c == 0x7F) {
          char escaped[8];
          std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
          out += escaped;
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  return out + "\"";
}

std::error_code WriteReportFile(const std::string& path, const std::string& text) {
  // The number WriteWholeFile returns is read as an errno value in the generic category; 0 gives a
  // code that tests false, which the caller reads as written.
  return {WriteWholeFile(path, text), std::generic_category()};
}

}  // namespace zizo
