/*
 * Swaps Qt's own catalogue: apply() removes and destroys the translator it installed before, then,
 * for Russian only, loads qtbase_ru from Qt's translations folder and installs it.
 */
#include "platform/QtTranslations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

#include <memory>

namespace QtTranslations {

namespace {

// The catalogue installed now; one for the whole program, as its language is.
std::unique_ptr<QTranslator> &installed()
{
    static std::unique_ptr<QTranslator> translator;
    return translator;
}

} // namespace

bool apply(bool russian)
{
    std::unique_ptr<QTranslator> &current = installed();
    if (current) {
        QCoreApplication::removeTranslator(current.get());
        current.reset();
    }
    if (!russian)
        return true;
    auto translator = std::make_unique<QTranslator>();
    // A failed load leaves no catalogue installed, because the previous one was already removed
    // above.
    if (!translator->load(QStringLiteral("qtbase_ru"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        return false;
    QCoreApplication::installTranslator(translator.get());
    current = std::move(translator);
    return true;
}

} // namespace QtTranslations
