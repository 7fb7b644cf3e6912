// What the repair proved of a work folder's parts, for the save to reuse: for each part kept
// whole from the input's own bytes, where its stored or deflated data lies in the input, and
// the work folder's file as it was when the repair left it. A part whose file is still that one
// is packed by copying its data from the input, not by deflating its file again.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "platform/file_stamp.h"
#include "zip/source_stream.h"

namespace zizo {

// Where the part's data lies in the input, and the work folder's file that the data gave.
struct VerifiedStream : SourceStream {
  FileStamp file;
};

struct VerifiedStreams {
  std::string input;  // the repaired file
  FileStamp input_stamp;
  // By the part's path below the work folder, '/'-separated, as the package names it.
  std::map<std::string, VerifiedStream> parts;
};

}  // namespace zizo
