// One part written into a work folder by deep salvage: its folders made, its bytes streamed into
// a temporary file beside it, and the name taken only when the part is kept. XML parts are also
// held in memory, so that a damaged one can be made whole before it is kept.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "engine/entry_data.h"
#include "platform/temp_files.h"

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
  // The bytes so far of an XML part (nothing is held for other parts).
  const std::string& XmlBytes() const { return xml_; }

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
  std::string xml_;
  std::optional<TempFile> temp_;
  std::vector<int> errors_;
};

}  // namespace zizo
