/*
 * Builds the title and two-line text shown when a full save is refused or not written. It finds
 * the outcome in a bilingual table and fills in the file's path.
 */
#include "settings/SaveWarning.h"

#include "platform/Bilingual.h"

namespace {

struct Texts
{
    Settings::SaveOutcome outcome;
    Bilingual title;
    Bilingual first;
    Bilingual second;
};

const Texts kWarnings[] = {
    {Settings::SaveOutcome::EmptyList,
     {"Ошибка в списке тарифов", "Mistake in the list of the tariffs"},
     {"Пустой список тарифов.", "The empty list of the tariffs."},
     {"В списке должна быть как минимум одна строка.",
      "In the list there should be as a minimum one line."}},
    {Settings::SaveOutcome::NoTick,
     {"Ошибка в списке тарифов", "Mistake in the list of the tariffs"},
     {"Используемую в данный момент строку",
      "The line, used in the given moment, of the tariffs"},
     {"тарифов необходимо отметить  галочкой.", "is necessary for noting by a tick."}},
    // The second line names the file, so the user knows what to put right.
    {Settings::SaveOutcome::NotWritten,
     {"Kalvine", "Kalvine"},
     {"Не удалось сохранить остаток на счете.",
      "The balance of the account could not be saved."},
     {"Проверьте, что файл %1 доступен для чтения и записи.",
      "Check that the file %1 can be read and written."}},
};

// The second line when the file is a link to something else.
constexpr Bilingual kRefusedLink{
    "Файл %1 — ссылка на %2, а это не файл настроек, и программа туда не пишет.",
    "The file %1 is a link to %2, which is not a settings file, so nothing is written there."};

} // namespace

namespace Settings {

SaveWarning saveWarning(SaveOutcome outcome, bool russian, const QString &path,
                        const QString &refusedLink)
{
    for (const Texts &w : kWarnings) {
        if (w.outcome != outcome)
            continue;
        QString second = w.second.text(russian);
        // Only NotWritten's second line takes arguments: %1 is the path. When a link was refused,
        // the whole line is swapped for kRefusedLink, whose %2 names the link's target.
        if (outcome == SaveOutcome::NotWritten)
            second = refusedLink.isEmpty() ? second.arg(path)
                                           : kRefusedLink.text(russian).arg(path, refusedLink);
        // The title and both lines come from the same row, each in the one language asked for.
        return {w.title.text(russian), w.first.text(russian) + u'\r' + second};
    }
    // Saved, which has no row, ends here with an empty title and text.
    return {};
}

} // namespace Settings
