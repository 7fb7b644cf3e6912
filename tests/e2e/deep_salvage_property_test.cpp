// Properties of deep salvage and the save after it, over the real decks of the corpus damaged
// the ways the end-to-end tests damage them: every part the repair calls whole (or set right)
// is saved equal to the original; every relationship in a saved package points to a part in
// it; every part has a content type; and no part of another package appears.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iostream>
#include <map>

#include "jobs/repair_job.h"
#include "jobs/save_job.h"
#include "support/corpus.h"
#include "support/damage.h"
#include "support/files.h"
#include "support/recording_view.h"
#include "support/strict_package.h"
#include "support/zip_reader.h"
#include "xml/xml_document.h"

namespace zizo::testing {
namespace {

namespace fs = std::filesystem;

// The damage of the other end-to-end tests, and the streamed and cut forms of the deck.
std::vector<DeckDamage> Kinds() {
  std::vector<DeckDamage> kinds = DeckDamages();
  kinds.push_back({"signed", [](const std::string& a, const std::string&) {
                     return StreamedForm(a, Sizes::DescriptorWithSignature);
                   }});
  kinds.push_back({"bare", [](const std::string& a, const std::string&) {
                     return StreamedForm(a, Sizes::DescriptorWithoutSignature);
                   }});
  kinds.push_back({"signed64", [](const std::string& a, const std::string&) {
                     return StreamedForm(a, Sizes::Zip64DescriptorWithSignature);
                   }});
  kinds.push_back({"bare64", [](const std::string& a, const std::string&) {
                     return StreamedForm(a, Sizes::Zip64DescriptorWithoutSignature);
                   }});
  kinds.push_back({"zeros-as-spaces",
                   [](const std::string& a, const std::string&) { return WithZerosAsSpaces(a); }});
  kinds.push_back({"web-response", [](const std::string& a, const std::string&) {
                     return InWebResponse(a, true);
                   }});
  kinds.push_back({"cut60", [](const std::string& a, const std::string&) {
                     return a.substr(0, a.size() * 6 / 10);
                   }});
  return kinds;
}

std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

// The part a relationship of the relationships part `rels` names, lower case, as the tests'
// own strict check resolves it.
std::string Resolve(const std::string& rels, const std::string& target) {
  const size_t folder = rels.rfind("_rels/");
  const std::string owner =
      rels.substr(0, folder) + rels.substr(folder + 6, rels.size() - folder - 6 - 5);
  return ResolvedTarget(owner, target);
}

// Every element `name` of the XML text, as its attributes.
std::vector<std::map<std::string, std::string>> Elements(const std::string& xml, const char* name) {
  std::vector<std::map<std::string, std::string>> found;
  XmlDoc doc = ReadXmlText(xml);
  if (!doc)
    return found;
  for (xmlNode* node = xmlDocGetRootElement(doc.get())->children; node; node = node->next) {
    if (!IsElement(node, name))
      continue;
    std::map<std::string, std::string> attributes;
    for (xmlAttr* a = node->properties; a; a = a->next)
      attributes[reinterpret_cast<const char*>(a->name)] =
          AttributeText(node, reinterpret_cast<const char*>(a->name));
    found.push_back(attributes);
  }
  return found;
}

void ExpectRelationshipsHold(const std::map<std::string, ZipPart>& saved) {
  std::set<std::string> names;
  for (const auto& [name, part] : saved)
    names.insert(Lower(name));
  for (const auto& [name, part] : saved) {
    if (name.size() < 5 || name.compare(name.size() - 5, 5, ".rels") != 0)
      continue;
    ASSERT_TRUE(ReadXmlText(part.data)) << name << " is not well-formed";
    for (auto& rel : Elements(part.data, "Relationship")) {
      if (rel["TargetMode"] == "External")
        continue;
      EXPECT_EQ(names.count(Resolve(name, rel["Target"])), 1u)
          << name << " " << rel["Id"] << " points at " << rel["Target"] << ", which is not there";
    }
  }
}

void ExpectContentTypes(const std::map<std::string, ZipPart>& saved) {
  auto types = saved.find("[Content_Types].xml");
  ASSERT_NE(types, saved.end());
  std::set<std::string> defaults, overrides;
  for (auto& d : Elements(types->second.data, "Default"))
    defaults.insert(Lower(d["Extension"]));
  for (auto& o : Elements(types->second.data, "Override"))
    overrides.insert(Lower(o["PartName"]));
  for (const auto& [name, part] : saved) {
    if (name == "[Content_Types].xml")
      continue;
    const size_t dot = name.rfind('.');
    const bool by_extension = dot != std::string::npos &&
                              name.find('/', dot) == std::string::npos &&
                              defaults.count(Lower(name.substr(dot + 1))) != 0;
    EXPECT_TRUE(by_extension || overrides.count(Lower("/" + name)) != 0)
        << name << " has no content type";
  }
}

// Whether the log of `path` says that completion changed the part `name` ('/'-separated): its
// relationships, its lists, its content types.
bool EditedByCompletion(const std::vector<LogLine>& log, const std::string& path,
                        const std::string& name) {
  for (const LogLine& line : log) {
    if (line.text.rfind(path + " ", 0) != 0)
      continue;
    const std::string text = line.text.substr(path.size());
    if (text.find(" of " + name + " ") != std::string::npos ||
        text.rfind(" part " + name + " is edited", 0) == 0 ||
        text.rfind(" part " + name + " is written anew", 0) == 0 ||
        text.rfind(" part " + name + " could not be read", 0) == 0 ||
        text.rfind(" " + name + " now gives", 0) == 0)
      return true;
  }
  return false;
}

// Whether the repair's log says completion left `name` out of the package.
bool LeftOutByCompletion(const std::vector<LogLine>& log, const std::string& path,
                         const std::string& name) {
  return std::any_of(log.begin(), log.end(), [&](const LogLine& line) {
    return line.text.rfind(path + " part " + name + " is left out: ", 0) == 0;
  });
}

TEST(DeepSalvagePropertyTest, SavedPackagesHoldWhatTheRepairClaims) {
  std::vector<fs::path> corpus = CorpusFiles(ZIZO_CORPUS_DIR);
  if (corpus.empty()) {
    GTEST_SKIP() << "no corpus at " << ZIZO_CORPUS_DIR << ": saved-package property test skipped";
  }
  TempDir tmp;
  ScopedTmpDir scoped(tmp.path());
  TempDir inputs, out;
  struct Input {
    size_t deck;
    std::string tag;
  };
  RecordingView view;
  std::vector<Input> listed;
  const std::vector<DeckDamage> kinds = Kinds();
  // The decks the presentation program wrote meet every other kind, so the run stays short;
  // ZIZO_E2E_EVERY_DAMAGE=1 gives them every kind.
  const size_t others_written = corpus.size();
  for (const fs::path& deck : CorpusFiles(ZIZO_OFFICE_CORPUS_DIR))
    corpus.push_back(deck);
  static const bool every = std::getenv("ZIZO_E2E_EVERY_DAMAGE") != nullptr;
  std::map<std::string, int> tried_per_kind;
  for (size_t i = 0; i < corpus.size(); ++i) {
    const std::string archive = ReadFile(corpus[i]);
    const std::string other = ReadFile(corpus[(i + 1) % corpus.size()]);
    for (size_t k = 0; k < kinds.size(); ++k) {
      const DeckDamage& kind = kinds[k];
      if (i >= others_written && !every && (i + k) % 2 != 0)
        continue;
      // The deck's own extension, so that the saved copy is held to the main part's type it
      // calls for.
      const std::string path =
          inputs / (corpus[i].stem().string() + "-" + kind.tag + corpus[i].extension().string());
      WriteFile(path, kind.apply(archive, other));
      view.AddFiles({path});
      listed.push_back({i, kind.tag});
      ++tried_per_kind[kind.tag];
    }
  }
  std::map<std::string, EntryTable> tables;
  RunFlag run{0};
  JobParams params{&run, &view, {}, {}};
  params.mode = SalvageMode::Deep;
  params.on_scanned = [&](const std::string& path, const EntryTable& entries) {
    tables[path] = entries;
  };
  OnRepairFiles(params, [&] { RepairWorker(params); });
  const std::vector<LogLine> repair_log = view.log;  // the save starts a log of its own
  view.destination = out.path().string();
  OnSaveFiles(params, [&] { SaveWorker(params); });

  std::map<std::string, int> saved_per_kind;
  for (size_t row = 0; row < listed.size(); ++row) {
    const std::string& path = view.rows[row].text;
    SCOPED_TRACE(fs::path(path).filename().string());
    const fs::path package = out.path() / ("VORNEX_" + fs::path(path).filename().string());
    if (view.rows[row].data != kRowRepaired) {
      EXPECT_FALSE(fs::exists(package));
      continue;
    }
    ++saved_per_kind[listed[row].tag];
    const auto original = ReadZipParts(ReadFile(corpus[listed[row].deck]));
    const auto saved = ReadZipParts(ReadFile(package));
    const EntryTable& table = tables[path];
    for (int i = 0; i < table.Count(); ++i) {
      const SalvagedEntry& entry = table.EntryAt(i);
      if (entry.check != EntryCheck::Good && entry.check != EntryCheck::Corrected)
        continue;
      std::string name = entry.entryName;
      std::replace(name.begin(), name.end(), '\\', '/');
      auto found = saved.find(name);
      if (found == saved.end()) {
        // Completion may leave out a whole part no reader takes (the relationships of a lost
        // part), and says so.
        EXPECT_TRUE(LeftOutByCompletion(repair_log, path, name))
            << name << " called whole but not saved, and not said left out";
        continue;
      }
      auto written = original.find(name);
      ASSERT_NE(written, original.end()) << name << " called whole but no part of the deck";
      EXPECT_TRUE(found->second.data == written->second.data ||
                  EditedByCompletion(repair_log, path, name))
          << name << " called whole but differs, and no edit of it was said";
    }
    ExpectRelationshipsHold(saved);
    ExpectContentTypes(saved);
    const std::vector<StrictBreak> breaks =
        NewStrictBreaks(original, saved, package.filename().string());
    EXPECT_TRUE(breaks.empty()) << "a strict reader would offer to repair it:\n"
                                << StrictBreaksText(breaks);
    if (listed[row].tag == std::string("appended")) {
      const auto other = ReadZipParts(ReadFile(corpus[(listed[row].deck + 1) % corpus.size()]));
      for (const auto& [name, part] : saved) {
        auto mine = original.find(name);
        auto theirs = other.find(name);
        if (theirs == other.end())
          continue;
        EXPECT_TRUE(mine != original.end() || name == "[Content_Types].xml")
            << name << " of the other package appears";
        if (mine != original.end() && part.data != mine->second.data) {
          EXPECT_NE(part.data, theirs->second.data) << name << " is the other package's";
        }
      }
    }
  }
  for (const auto& [tag, count] : saved_per_kind) {
    std::cout << "[ property ] " << tag << ": " << count << " of " << tried_per_kind[tag]
              << " repaired and saved, every claim checked\n";
  }
}

}  // namespace
}  // namespace zizo::testing
