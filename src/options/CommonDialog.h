#pragma once

#include <QObject>
#include <QString>

// The options dialog's file-open component, shared by the three program
// slots' Browse buttons: what it offers (Filter, in the form
// "description|patterns") and the file name it last gave.
class CommonDialog : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    QString Filter;
    QString FileName;
};
