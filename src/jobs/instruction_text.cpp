// The texts of the instruction line.
#include "jobs/view_ops.h"

namespace zizo {

// Gives the instruction for each stage of the window's work. These texts break lines with '\n'
// alone, unlike the log's "\r\n".
const char* InstructionText(InstructionKind kind) {
  switch (kind) {
    case InstructionKind::Idle:
      return "Click Select files to select .zizo file(s) to repair.\n"
             "Click Repair files to see the preview of the .zizo file(s).";
    case InstructionKind::Repairing:
      return "Please wait while .zizo file(s) are Repairing....";
    case InstructionKind::Repaired:
      return "Click item in the list to see the preview in right side.\n"
             "Click Browse folder to select destination path.\n"
             "Click Save.... to save .zizo file(s)";
    case InstructionKind::Saving:
      return "Please wait while .zizo file(s) are saving....";
    case InstructionKind::Saved:
      return "Saving of .zizo file(s) completed....\n Click exit to end the application or \n"
             "Select new .zizo file(s) to repair....";
  }
  // A kind outside the listed cases gets an empty string rather than null.
  return "";
}

}  // namespace zizo
