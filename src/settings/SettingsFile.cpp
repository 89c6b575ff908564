#include "settings/SettingsFile.h"

// Placeholder until the settings routines are written.
namespace Settings {
void LoadSettings(FrmKalvine &) {}
void SaveSettings(FrmKalvine &) {}
void ReadTariffsAndSlots(FrmKalvine &) {}
void SaveOnExit(FrmKalvine &, bool) {}
} // namespace Settings
