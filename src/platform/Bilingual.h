#pragma once

#include <QString>

// A text the user reads, in Russian and in English, UTF-8. Every table of
// texts in the program (captions, tool tips, warnings, notifications) holds
// its texts in this form, and every reader picks the language the same way.
struct Bilingual
{
    const char *ru;
    const char *en;

    QString text(bool russian) const { return QString::fromUtf8(russian ? ru : en); }
};
