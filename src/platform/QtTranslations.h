#pragma once

// Qt's own texts (the file dialogs, a text field's context menu, the
// standard buttons) in the interface language rather than the system's:
// Qt's Russian catalogue from Debian's translations installed while Russian
// is chosen, none while English is.
namespace QtTranslations {

// False when Russian was asked for and the catalogue could not be loaded:
// Qt's texts then stay English.
bool apply(bool russian);

} // namespace QtTranslations
