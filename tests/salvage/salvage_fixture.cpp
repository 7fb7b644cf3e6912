// Deep salvage of bytes built in a test.
#include "salvage/salvage_fixture.h"

#include <fcntl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <random>

#include "platform/unique_fd.h"
#include "salvage/memory_part_store.h"
#include "salvage/salvage_pass.h"
#include "support/files.h"
#include "support/zip_builder.h"
#include "support/zip_reader.h"

namespace zizo::testing {

// Only '/' is changed, so a name that already uses '\\' passes through as it is; this lets Find
// and Kept take either form. For example, "ppt/slides/slide1.xml" becomes
// "ppt\\slides\\slide1.xml".
std::string EntryName(std::string name) {
  std::replace(name.begin(), name.end(), '/', '\\');
  return name;
}

// This is a linear search over the findings in their order. If two findings share a name, the
// first one wins.
const PartFinding* Salvaged::Find(const std::string& name) const {
  const std::string wanted = EntryName(name);
  for (const PartFinding& part : findings.parts) {
    if (part.name == wanted)
      return &part;
  }
  return nullptr;
}

// The pointer points into `parts`, so it stays valid only as long as this Salvaged does.
const std::string* Salvaged::Kept(const std::string& name) const {
  auto found = parts.find(EntryName(name));
  return found == parts.end() ? nullptr : &found->second;
}

// The bytes go through a temporary file because ScanSource reads a descriptor. The directory and
// descriptor end with this call, so every result is copied or moved out first. RunFlag{1} lets the
// salvage run to its end.
Salvaged SalvageBytes(const std::string& bytes) {
  TempDir dir;
  WriteFile(dir / "in.zizo", bytes);
  UniqueFd fd(::open((dir / "in.zizo").c_str(), O_RDONLY));
  ScanSource source(fd.Get(), bytes.size());
  RunFlag run{1};
  MemoryPartStore store;
  Salvaged salvaged;
  salvaged.findings = DeepSalvage(source, store, run);
  salvaged.table = RowsOf(salvaged.findings);
  // This runs only after DeepSalvage returns, so the store is done filling; moving the map avoids
  // copying every kept part.
  salvaged.parts = std::move(store.parts);
  salvaged.replaced = store.replaced;
  return salvaged;
}

// The header gives the damaged stream's length as the compressed size, so the scan steps over
// exactly those bytes and still finds the part after them. The CRC-32 and uncompressed size come
// from the original text.
Salvaged SalvageDamagedSlide(const std::string& text, const std::string& damaged) {
  LocalHeaderFields header;
  header.crc = Crc32(text);
  header.compressed_size = static_cast<uint32_t>(damaged.size());
  header.uncompressed_size = static_cast<uint32_t>(text.size());
  header.name = "ppt/slides/slide1.xml";
  ZipBuilder after;
  after.Add("docProps/app.xml", "<Properties/>");
  return SalvageBytes(LocalHeaderBytes(header) + damaged + after.LocalPart());
}

// The seed is fixed, so a given size gives the same text on every run. Whole shapes are added
// until `size` is reached, so the result can exceed it by one shape plus the closing tags.
std::string WordySlide(size_t size) {
  static const char* kWords[] = {"quarter", "sales", "grew",  "in",    "the",    "north",
                                 "and",     "east",  "while", "costs", "fell",   "by",
                                 "a",       "third", "new",   "staff", "joined", "our",
                                 "team",    "plans", "for",   "next",  "year"};
  std::mt19937 random(2026);
  std::string text = "<p:sld xmlns:p=\"urn:p\" xmlns:a=\"urn:a\"><p:cSld><p:spTree>";
  for (int shape = 1; text.size() < size; ++shape) {
    text += "<p:sp><p:nvSpPr><p:cNvPr id=\"" + std::to_string(shape + 1) + "\" name=\"Text " +
            std::to_string(shape) + "\"/></p:nvSpPr><p:txBody><a:p><a:r><a:t>";
    for (int w = 0; w < 12; ++w)
      text += std::string(w ? " " : "") + kWords[random() % std::size(kWords)];
    text += "</a:t></a:r></a:p></p:txBody></p:sp>";
  }
  return text + "</p:spTree></p:cSld></p:sld>";
}

// When ASSERT_NE fails, it returns from this helper only, which stops the loop at the first
// missing part.
void ExpectEveryPartWhole(const std::string& archive, const Salvaged& s, const std::string& what) {
  for (const auto& [name, part] : ReadZipParts(archive)) {
    const PartFinding* finding = s.Find(name);
    ASSERT_NE(finding, nullptr) << what << ": " << name << " not found";
    EXPECT_EQ(finding->check, EntryCheck::Good) << what << ": " << name;
    ASSERT_NE(s.Kept(name), nullptr) << what << ": " << name;
    EXPECT_TRUE(*s.Kept(name) == part.data) << what << ": " << name << " differs";
  }
}

}  // namespace zizo::testing
