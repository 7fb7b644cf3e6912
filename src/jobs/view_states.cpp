// The view's job states as the jobs set them.
#include "jobs/view_states.h"

namespace zizo {

// Locks the view for a repair: Select, Repair and Remove are turned off both as controls and as
// enabling flags, so the menu and the accelerators agree with the buttons, and Stop is the one
// command left shown and enabled.
void EnterRepairingState(ViewOps& view) {
  // A second repair replaces the work folders the save would read: no save or folder choice
  // until it is done.
  EnableSaveControls(view, false);
  view.SetInstruction(InstructionKind::Repairing);
  view.SetFlag(EnableFlag::Repair, 0);
  view.EnableControl(Control::RepairButton, false);
  view.EnableControl(Control::RemoveButton, false);
  view.EnableControl(Control::StopButton, true);
  view.ShowControl(Control::StopButton, true);
  view.EnableControl(Control::SelectButton, false);
  view.SetFlag(EnableFlag::Select, 0);
}

// Undoes EnterRepairingState and opens the save controls one by one, which has the same effect as
// EnableSaveControls(view, true). Stop is hidden but never disabled here, which is why the
// repairing and saving states enable it again before showing it.
void EnterRepairedState(ViewOps& view) {
  view.EnableControl(Control::SelectButton, true);
  view.SetFlag(EnableFlag::Select, 1);
  view.ShowControl(Control::StopButton, false);
  view.SetFlag(EnableFlag::Save, 1);
  view.EnableControl(Control::BrowseButton, true);
  view.EnableControl(Control::SaveButton, true);
  view.EnableControl(Control::ExtractMediaCheck, true);
  view.EnableControl(Control::DestinationEdit, true);
  view.SetFlag(EnableFlag::Repair, 1);
  view.EnableControl(Control::RepairButton, true);
  view.EnableControl(Control::RemoveButton, true);
  view.SetInstruction(InstructionKind::Repaired);
}

// The Browse, Save, Extract Media and Destination controls and the Save flag always move together,
// so the menu never offers a save the buttons refuse.
void EnableSaveControls(ViewOps& view, bool enable) {
  view.EnableControl(Control::BrowseButton, enable);
  view.EnableControl(Control::SaveButton, enable);
  view.EnableControl(Control::ExtractMediaCheck, enable);
  view.EnableControl(Control::DestinationEdit, enable);
  view.SetFlag(EnableFlag::Save, enable ? 1 : 0);
}

// Turns off the same commands as EnterRepairingState, so neither a repair nor a save can start
// while this one runs.
void EnterSavingState(ViewOps& view) {
  EnableSaveControls(view, false);
  view.EnableControl(Control::SelectButton, false);
  view.EnableControl(Control::RepairButton, false);
  view.EnableControl(Control::RemoveButton, false);
  view.SetFlag(EnableFlag::Select, 0);
  view.SetFlag(EnableFlag::Repair, 0);
  // The repair's record stays in the log: the save's lines follow it.
  view.SetInstruction(InstructionKind::Saving);
  view.EnableControl(Control::StopButton, true);
  view.ShowControl(Control::StopButton, true);
}

// Restores everything EnterSavingState turned off and hides Stop.
void EnterSavedState(ViewOps& view) {
  view.SetInstruction(InstructionKind::Saved);
  view.ShowControl(Control::StopButton, false);
  EnableSaveControls(view, true);
  view.EnableControl(Control::SelectButton, true);
  view.EnableControl(Control::RepairButton, true);
  view.EnableControl(Control::RemoveButton, true);
  view.SetFlag(EnableFlag::Select, 1);
  view.SetFlag(EnableFlag::Repair, 1);
}

}  // namespace zizo
