// Deep salvage of bytes built in a test, into memory: the findings, the entry table and every
// part kept, to compare with what was written.
#pragma once

#include <map>
#include <string>

#include "salvage/salvage_findings.h"
#include "zip/entry_table.h"

namespace zizo::testing {

struct Salvaged {
  SalvageFindings findings;
  EntryTable table;
  std::map<std::string, std::string> parts;  // kept, by entry name ('\\'-separated)
  int replaced = 0;                          // parts kept twice under one name

  // The finding of the part `name` ('/' or '\\'); null when there is none.
  const PartFinding* Find(const std::string& name) const;
  // The kept bytes of `name` ('/' or '\\'); null when it was not kept.
  const std::string* Kept(const std::string& name) const;
};

Salvaged SalvageBytes(const std::string& bytes);

// Every part of `archive` is found, called whole, and equal to the original (`what` names the
// case in failures).
void ExpectEveryPartWhole(const std::string& archive, const Salvaged& s, const std::string& what);

// A package whose one slide holds `damaged`, the deflated `text` damaged without changing its
// length, under a header giving the original's sizes and CRC-32, with a part after it; salvaged.
Salvaged SalvageDamagedSlide(const std::string& text, const std::string& damaged);

// A slide of about `size` bytes of words in shapes, as a real one is, drawn from a fixed seed.
std::string WordySlide(size_t size);

// `name` with '/' made '\\', as entry names are held.
std::string EntryName(std::string name);

}  // namespace zizo::testing
