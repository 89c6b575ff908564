#include "settings/SaveWarning.h"

namespace {

struct Texts
{
    Settings::SaveOutcome outcome;
    const char *titleRu;
    const char *firstRu;
    const char *secondRu;
    const char *titleEn;
    const char *firstEn;
    const char *secondEn;
};

const Texts kWarnings[] = {
    {Settings::SaveOutcome::EmptyList,
     "Ошибка в списке тарифов", "Пустой список тарифов.",
     "В списке должна быть как минимум одна строка.",
     "Mistake in the list of the tariffs", "The empty list of the tariffs.",
     "In the list there should be as a minimum one line."},
    {Settings::SaveOutcome::NoTick,
     "Ошибка в списке тарифов", "Используемую в данный момент строку",
     "тарифов необходимо отметить  галочкой.",
     "Mistake in the list of the tariffs", "The line, used in the given moment, of the tariffs",
     "is necessary for noting by a tick."},
    // The second line names the file, so the user knows what to put right.
    {Settings::SaveOutcome::NotWritten,
     "Kalvine", "Не удалось сохранить остаток на счете.",
     "Проверьте, что файл %1 доступен для чтения и записи.",
     "Kalvine", "The balance of the account could not be saved.",
     "Check that the file %1 can be read and written."},
};

} // namespace

namespace Settings {

SaveWarning saveWarning(SaveOutcome outcome, bool russian, const QString &path)
{
    for (const Texts &w : kWarnings) {
        if (w.outcome != outcome)
            continue;
        QString second = QString::fromUtf8(russian ? w.secondRu : w.secondEn);
        if (outcome == SaveOutcome::NotWritten)
            second = second.arg(path);
        return {QString::fromUtf8(russian ? w.titleRu : w.titleEn),
                QString::fromUtf8(russian ? w.firstRu : w.firstEn) + u'\r' + second};
    }
    return {};
}

} // namespace Settings
