#pragma once

class FrmKalvine;

// Moving settings between kalvine.ini in the strip's AppDir and the program:
// the options dialog's fields (strip.Options), the strip's place, layout and
// balance counter, Language, AltMode and Link. Each routine opens its own
// document on the file and drops it when it returns.
namespace Settings {

// Writes the default file when the file has no section (never over a file
// that exists but could not be read), then fills every field from the file.
void LoadSettings(FrmKalvine &strip);

// Checks the tariff list and writes every setting from the fields; a refused
// save leaves Options->SaveStatus at 6 and the file untouched. A file that
// cannot be written warns once (strip.BalanceSaveFailed) and leaves SaveStatus
// at 0: the settings stay in force in the fields for this run.
void SaveSettings(FrmKalvine &strip);

// The strip's activation: the tariff list and the program slots again from
// the file. A file without any section (gone, unreadable) changes nothing.
void ReadTariffsAndSlots(FrmKalvine &strip);

// Shut-down: the balance counter split into the balance fields, then OstR,
// OstK, Left and Top written; every other key stays as the file has it.
void SaveOnExit(FrmKalvine &strip, bool warnOnFailure);

} // namespace Settings
