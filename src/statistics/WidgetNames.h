#pragma once

#include <QLabel>
#include <QLatin1String>

// The statistics windows find their widgets' captions by object name: each
// widget is made with its name.
namespace WidgetNames {

template <class T>
T *named(T *widget, const char *name)
{
    widget->setObjectName(QLatin1String(name));
    return widget;
}

inline QLabel *label(QWidget *parent, const char *name, Qt::Alignment alignment = Qt::AlignLeft)
{
    auto *l = named(new QLabel(parent), name);
    l->setAlignment(alignment | Qt::AlignVCenter);
    return l;
}

} // namespace WidgetNames
