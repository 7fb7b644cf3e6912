// The view's job states as the jobs set them: which commands are offered while a job runs and
// once it has finished.
#pragma once

#include "jobs/view_ops.h"

namespace zizo {

// Repair running: only Stop is offered; the save-side controls keep their state.
void EnterRepairingState(ViewOps& view);

// Repair finished: select, repair, remove and every save-side control are offered again.
void EnterRepairedState(ViewOps& view);

// Save running: every command but Stop is withdrawn and the log starts empty.
void EnterSavingState(ViewOps& view);

// Save finished: every command is offered again and Stop is hidden.
void EnterSavedState(ViewOps& view);

// The save-side commands (Browse, Save, Extract Media, destination) and their flag.
void EnableSaveControls(ViewOps& view, bool enable);

}  // namespace zizo
