// The per-user settings of the desktop program ("Brenlow pptm Repair") and the visual looks
// that the stored "ApplicationLook" selects.
#pragma once

#include <QPalette>
#include <QString>

namespace zizo {

inline constexpr int kDefaultLook = 215;

// "ApplicationLook" of the "Workspace" group; 215 when nothing is stored.
int ReadApplicationLook();
void WriteApplicationLook(int look);

// "DeepSalvage" of the "Workspace" group: whether repairs run deep salvage (true when nothing is
// stored) or the plain scan.
bool ReadDeepSalvage();
void WriteDeepSalvage(bool deep);

// The palette of a look: 215 blue, 216 black, 217 silver, 218 aqua, 210 to 214 close to them;
// any other value gets the 215 palette.
QPalette LookPalette(int look);

// Applies `look` to the application and stores it back unchanged.
void ApplyApplicationLook(int look);

}  // namespace zizo
