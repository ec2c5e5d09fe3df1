// What the program devsim runs: the simulated devices of a command line on their lines. Built and
// started on the calling thread (descriptions are read and their values worked out before anything
// listens); each line then serves from its own thread until the server is destroyed.
#pragma once

#include <memory>
#include <vector>

#include <QtCore/QString>
#include <QtCore/QStringList>

#include "DeviceSimulator.h"
#include "DevsimCommandLine.h"
#include "SimLink.h"

class DevsimServer
{
public:
    /// Reads every device and opens every line; null with the reason in `error` when a description does
    /// not load, a module does not fit or a line cannot be opened (nothing is left listening then).
    static std::unique_ptr<DevsimServer> Start(const TDevsimCommandLine& commandLine, QString* error);
    ~DevsimServer();
    DevsimServer(const DevsimServer&) = delete;
    DevsimServer& operator=(const DevsimServer&) = delete;

    /// Where each line listens and what it serves, one text line each, for the user.
    QStringList Describe() const;
    const std::vector<std::unique_ptr<SimLink>>& Links() const { return m_links; }
    /// The devices of line `line`, in command-line order.
    std::vector<DeviceSimulator*> Devices(size_t line) const;

private:
    DevsimServer() = default;

    struct TServedLine
    {
        SimLink::Medium medium;
        std::vector<std::unique_ptr<DeviceSimulator>> devices;
        QStringList descriptions;
    };
    std::vector<TServedLine> m_lines;
    std::vector<std::unique_ptr<SimLink>> m_links; // declared last: stops before the devices go
};
