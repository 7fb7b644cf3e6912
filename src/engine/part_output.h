// One part written into a work folder by deep salvage: its folders made, its bytes streamed into
// an unnamed file there, and the name taken only when the part is kept. The bytes of an XML
// part can be read back, so that a damaged one can be made whole before it is kept.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "engine/entry_data.h"
#include "platform/atomic_file.h"
#include "platform/space_reserve.h"

namespace zizo {

class PartOutput {
 public:
  // An output for the entry `entryName` (backslash-separated) below `workFolder`; with an empty
  // work folder nothing is written and every byte is accepted.
  PartOutput(const std::string& workFolder, const std::string& entryName);
  ~PartOutput();
  PartOutput(const PartOutput&) = delete;
  PartOutput& operator=(const PartOutput&) = delete;

  // Takes each chunk of the part's bytes.
  DataSink Sink();

  bool IsXml() const { return is_xml_; }
  // The bytes so far of an XML part; nothing for other parts and for XML parts too large to
  // be made whole in memory.
  std::optional<std::string> XmlBytes() const;

  // Keeps the bytes written so far under the part's name, or `replacement` in their place.
  // False when nothing could be written (no name, or a failure of the file system).
  bool Commit(const std::optional<std::string>& replacement = std::nullopt);
  // Forgets the bytes.
  void Discard();

  // The part's path in the work folder once its first byte was written or it was kept.
  const std::string& Path() const { return path_; }
  // errno of each folder of the name that could not be made, then of the part itself.
  const std::vector<int>& Errors() const { return errors_; }

 private:
  bool Open();
  bool Write(const unsigned char* data, size_t size);

  std::string work_folder_;
  std::string entry_name_;
  std::string path_;
  bool is_xml_ = false;
  bool opened_ = false;
  uint64_t written_ = 0;
  std::string held_;  // the XML bytes when nothing is written to disk
  std::unique_ptr<AtomicFile> file_;
  std::optional<SpaceMeteredWriter> writer_;  // writes to file_
  std::vector<int> errors_;
};

}  // namespace zizo
