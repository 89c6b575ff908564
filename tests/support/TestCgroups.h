#pragma once

// Cgroups of the test's own below the cgroup v2 root, in a slice named after
// the test's pid, removed (deepest first) with the object once their
// processes have ended.
#include "traffic/TrafficRows.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QStringList>

#include <algorithm>

class TestCgroups
{
public:
    TestCgroups()
    {
        QFile mounts(QStringLiteral("/proc/self/mounts"));
        if (mounts.open(QIODevice::ReadOnly))
            m_root = TrafficRows::cgroup2Root(mounts.readAll());
        m_slice = QStringLiteral("/kaltest-%1.slice").arg(QCoreApplication::applicationPid());
    }

    ~TestCgroups()
    {
        std::sort(m_made.begin(), m_made.end(),
                  [](const QString &a, const QString &b) { return a.size() > b.size(); });
        for (const QString &path : std::as_const(m_made))
            QDir().rmdir(m_root + path);
    }

    bool isValid() const { return !m_root.isEmpty(); }
    QString root() const { return m_root; }

    // Makes `relative` below the test's slice; its path as the service names
    // it (below the root), or empty.
    QString make(const QString &relative)
    {
        QString path = m_slice;
        if (!QDir(m_root + path).exists() && !mkdir(path))
            return QString();
        for (const QString &part : relative.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
            path += QLatin1Char('/') + part;
            if (!QDir(m_root + path).exists() && !mkdir(path))
                return QString();
        }
        return path;
    }

    // Moves a process into a cgroup made here.
    bool move(qint64 pid, const QString &path) const
    {
        QFile procs(m_root + path + QStringLiteral("/cgroup.procs"));
        return procs.open(QIODevice::WriteOnly) && procs.write(QByteArray::number(pid)) > 0 && procs.flush();
    }

    // Removes an empty cgroup made here, as systemd removes a scope whose
    // processes have ended.
    bool remove(const QString &path)
    {
        if (!QDir().rmdir(m_root + path))
            return false;
        m_made.removeAll(path);
        return true;
    }

private:
    bool mkdir(const QString &path)
    {
        if (!QDir().mkdir(m_root + path))
            return false;
        m_made.append(path);
        return true;
    }

    QString m_root;
    QString m_slice;
    QStringList m_made;
};
