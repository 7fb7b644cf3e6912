// A part store that keeps every part in memory, so that engine tests read what deep salvage kept
// without a work folder.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "salvage/part_sink.h"

namespace zizo::testing {

class MemoryPartStore final : public PartStore {
 public:
  std::unique_ptr<PartSink> Open(const std::string& entryName) override;
  int Remove(const std::string& entryName) override {
    parts.erase(entryName);
    return 0;
  }

  // Every part kept, by its entry name (backslash-separated).
  std::map<std::string, std::string> parts;
  // How many times a part was kept under a name it already had.
  int replaced = 0;
};

}  // namespace zizo::testing
