#pragma once

#include <QtGlobal>

// The interface language as the settings hold it: 1 is Russian, and every
// other value English.
namespace InterfaceLanguage {

constexpr qint16 kRussian = 1;
constexpr qint16 kEnglish = 0;

constexpr bool russian(qint16 language)
{
    return language == kRussian;
}

constexpr qint16 of(bool russian)
{
    return russian ? kRussian : kEnglish;
}

} // namespace InterfaceLanguage
