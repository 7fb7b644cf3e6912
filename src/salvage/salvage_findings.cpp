// What salvage found in one file, counted and listed.
#include "salvage/salvage_findings.h"

#include <algorithm>

namespace zizo {

int SalvageFindings::Count(EntryCheck check) const {
  return static_cast<int>(std::count_if(
      parts.begin(), parts.end(), [check](const PartFinding& p) { return p.check == check; }));
}

EntryTable RowsOf(const SalvageFindings& findings) {
  EntryTable table;
  auto copy = findings.copies.begin();
  // Appends as Lost rows each copy not yet appended whose partsBefore is at most `parts`. `copy`
  // persists between calls, so each copy goes in once, in vector order.
  const auto copies_before = [&](size_t parts) {
    for (; copy != findings.copies.end() && copy->partsBefore <= parts; ++copy) {
      SalvagedEntry row = copy->row;
      row.check = EntryCheck::Lost;
      table.Append(copy->listedName, std::move(row));
    }
  };
  for (size_t i = 0; i < findings.parts.size(); ++i) {
    // A copy with partsBefore 1 lands here when i is 1: after parts[0], before parts[1].
    copies_before(i);
    const PartFinding& part = findings.parts[i];
    SalvagedEntry row = part.row;
    row.check = part.check;
    table.Append(part.listedName, std::move(row));
  }
  // Copies that come after every part go last.
  copies_before(findings.parts.size());
  return table;
}

}  // namespace zizo
