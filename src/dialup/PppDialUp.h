#pragma once

#include "dialup/DialUp.h"

// The dial-up connections pppd holds: a point-to-point interface counts when
// <run folder>/<interface>.pid names a live process called "pppd". Hanging
// up sends that process SIGTERM, which pppd answers by ending the link.
// Pid files are read as untrusted input, and no process is signalled unless
// the kernel still calls it "pppd" right before the signal.
class PppDialUp final : public DialUp
{
public:
    // runFolder stands for /run, where pppd writes its pid files.
    explicit PppDialUp(QString runFolder = QStringLiteral("/run"));

    // Connection::name is the interface, Connection::handle pppd's pid.
    bool enumerate(QList<Connection> &connections) override;
    bool hangUp(const Connection &connection) override;

private:
    QString m_runFolder;
};
