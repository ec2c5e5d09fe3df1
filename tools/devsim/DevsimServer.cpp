/*
 * Turns a parsed command line into simulated devices that answer on TCP ports or pseudo-terminals.
 * Start works in two passes: it first builds every simulator from its description or register
 * list, and only then opens one link per line. The links run over raw pointers to simulators owned
 * by m_lines, so devices must outlive links. m_lines and m_links run in parallel, and Describe
 * joins them by index to tell the user what is served where.
 */
#include "DevsimServer.h"

#include <QtCore/QDir>
#include <QtCore/QFileInfo>

#include "DescriptionDevice.h"

namespace {
// The switch has no default label, so a compiler that checks enum switches can point out a medium
// added later; the empty string covers values outside the enum.
QString MediumText(SimLink::Medium medium)
{
    switch (medium) {
    case SimLink::Medium::ModbusTcp:
        return QStringLiteral("Modbus TCP");
    case SimLink::Medium::RtuOverTcp:
        return QStringLiteral("Modbus RTU over TCP");
    case SimLink::Medium::Pty:
        return QStringLiteral("Modbus RTU");
    }
    return {};
}

/// The addresses it refuses, and a line saying so for the user.
QString Refuse(const TDevsimDevice& wanted, DeviceSimulator& simulator)
{
    QStringList texts;
    // Composes text only; the loops below register the refusals with the simulator. A refusal with
    // first and last both 40 reads "writes of 40 with exception 2", one from 40 to 45 reads
    // "writes of 40-45 with exception 2".
    const auto add = [&texts](const QList<SimRefusal>& refusals, const char* what) {
        for (const SimRefusal& refusal : refusals) {
            const QString range = refusal.first == refusal.last
                                      ? QString::number(refusal.first)
                                      : QStringLiteral("%1-%2").arg(refusal.first).arg(refusal.last);
            texts.append(QStringLiteral("%1 %2 with exception %3")
                             .arg(QLatin1String(what), range)
                             .arg(refusal.exceptionCode));
        }
    };
    for (const SimRefusal& refusal : wanted.refusedWrites) {
        simulator.RefuseWrites(refusal);
    }
    for (const SimRefusal& refusal : wanted.refusedReads) {
        simulator.RefuseReads(refusal);
    }
    add(wanted.refusedWrites, "writes of");
    add(wanted.refusedReads, "reads of");
    return texts.isEmpty() ? QString() : QStringLiteral("; refuses ") + texts.join(QStringLiteral(", "));
}

/// Builds one device; its description line for the user in `text`.
bool BuildDevice(const TDevsimDevice& wanted, DeviceSimulator& simulator, QString* text, QString* error)
{
    // Without a description only the address and the register list count: password, seeds, modules
    // and address taking are not looked at in this branch. A description path wins when both paths
    // are set.
    if (wanted.descriptionPath.isEmpty()) {
        RegisterMap registers;
        // An empty path skips the load, so the simulator gets an empty map and the build still
        // succeeds.
        if (!wanted.registersPath.isEmpty() && !registers.LoadIniFile(wanted.registersPath, error)) {
            return false;
        }
        simulator.SetSlaveAddress(static_cast<uint8_t>(wanted.address));
        simulator.SetRegisters(registers);
        *text = wanted.registersPath.isEmpty()
                    ? QStringLiteral("an empty register list")
                    : QStringLiteral("the register list %1").arg(wanted.registersPath);
        return true;
    }
    Device description;
    if (!DescriptionDevice::LoadDescription(wanted.descriptionPath, description, error)) {
        return false;
    }
    DescriptionDevice::TOptions options;
    options.slaveAddress = static_cast<uint8_t>(wanted.address);
    options.password = wanted.password.value_or(DescriptionDevice::DefaultPassword());
    options.seeds = wanted.seeds;
    // Made absolute, so the folder handed to FindModule does not depend on the working directory.
    const QString folder = QFileInfo(wanted.descriptionPath).absolutePath();
    QStringList moduleTexts;
    for (const auto& [slot, name] : wanted.modules) {
        DescriptionDevice::TPluggedModule module;
        module.slot = slot;
        module.source = name;
        // The first module that cannot be found ends the build. The simulator has not been touched
        // yet at this point; that starts with Serve below.
        if (!DescriptionDevice::FindModule(name, folder, module.description, error)) {
            return false;
        }
        const DeviceIdentification identity = module.description.GetIdentification();
        moduleTexts.append(QStringLiteral("slot %1: %2 (module %3, firmware %4)")
                               .arg(slot)
                               .arg(module.description.GetAbout().GetProductName())
                               .arg(identity.GetDeviceIdentifier())
                               .arg(identity.GetFirmwareVersion()));
        options.modules.append(module);
    }
    DescriptionDevice::TServedDevice served;
    if (!DescriptionDevice::Build(description, options, &served, error)) {
        // Puts the path in front of the reason, so that with several devices on the command line
        // the user can tell which one failed. Callers may pass a null error.
        if (error != nullptr) {
            *error = wanted.descriptionPath + QStringLiteral(": ") + *error;
        }
        return false;
    }
    DescriptionDevice::Serve(simulator, served);
    // Needs both the option and a register that holds the bus address; a negative
    // busAddressAddress means the device has none, and the option then has no effect.
    if (wanted.addressTaking && served.busAddressAddress >= 0) {
        simulator.SetAddressRegister(static_cast<uint16_t>(served.busAddressAddress), *wanted.addressTaking);
    }
    // The password comes from the built device, not from the command line, and reads "none" when
    // the device has no authentication register, even if the user gave one.
    const DeviceIdentification identity = description.GetIdentification();
    *text = QStringLiteral("%1 (device %2, firmware %3, hardware %4), %5 registers, password %6, from %7")
                .arg(description.GetAbout().GetProductName())
                .arg(identity.GetDeviceIdentifier())
                .arg(identity.GetFirmwareVersion())
                .arg(identity.GetHardwareVersion())
                .arg(served.registerCount)
                .arg(served.authenticationAddress >= 0 ? QString::number(served.password)
                                                       : QStringLiteral("none"))
                .arg(QDir::toNativeSeparators(wanted.descriptionPath));
    // Module texts appear just for a device with a rack, where an empty list is reported as "rack
    // empty" instead of being left out.
    if (description.HasRack()) {
        *text += moduleTexts.isEmpty() ? QStringLiteral("; rack empty")
                                       : QStringLiteral("; ") + moduleTexts.join(QStringLiteral("; "));
    }
    return true;
}
} // namespace

std::unique_ptr<DevsimServer> DevsimServer::Start(const TDevsimCommandLine& commandLine, QString* error)
{
    // The constructor is private, so std::make_unique cannot be used here. Each early return
    // destroys this partly built server and with it whatever it already holds.
    std::unique_ptr<DevsimServer> server(new DevsimServer());
    for (const TDevsimLine& line : commandLine.lines) {
        TServedLine served;
        served.medium = line.medium;
        for (const TDevsimDevice& wanted : line.devices) {
            // Each simulator lives on the heap, so its address stays the same when served is moved
            // into m_lines and when that vector grows. The links depend on this.
            auto simulator = std::make_unique<DeviceSimulator>(static_cast<uint8_t>(wanted.address));
            QString text;
            if (!BuildDevice(wanted, *simulator, &text, error)) {
                return nullptr;
            }
            text += Refuse(wanted, *simulator);
            served.descriptions.append(QStringLiteral("address %1: %2").arg(wanted.address).arg(text));
            simulator->SetFault(commandLine.fault);
            served.devices.push_back(std::move(simulator));
        }
        server->m_lines.push_back(std::move(served));
    }
    // Runs after all descriptions have loaded, so a bad file is reported before any line opens.
    // The first pass stored one entry per command-line line, hence the shared index. If the third
    // of three links fails, returning null also destroys the two already started.
    for (size_t i = 0; i < server->m_lines.size(); ++i) {
        auto link = SimLink::Start(server->Devices(i), commandLine.lines.at(static_cast<qsizetype>(i)).medium,
                                   commandLine.lines.at(static_cast<qsizetype>(i)).port, error);
        if (!link) {
            return nullptr;
        }
        server->m_links.push_back(std::move(link));
    }
    return server;
}

// Links go first because their threads still use the simulators. The member order gives the same
// result; the explicit clear keeps it even if the members are reordered.
DevsimServer::~DevsimServer() { m_links.clear(); }

// The pointers stay owned by the server and are valid only while it lives. A line index out of
// range throws std::out_of_range.
std::vector<DeviceSimulator*> DevsimServer::Devices(size_t line) const
{
    std::vector<DeviceSimulator*> devices;
    for (const auto& device : m_lines.at(line).devices) {
        devices.push_back(device.get());
    }
    return devices;
}

// A pseudo-terminal line gives, for example, "Modbus RTU on pseudo-terminal /dev/pts/7", followed
// by one indented entry per device such as "  address 1: an empty register list". Port and path
// are asked from the link, not taken from the command line.
QStringList DevsimServer::Describe() const
{
    QStringList lines;
    for (size_t i = 0; i < m_links.size(); ++i) {
        const TServedLine& line = m_lines.at(i);
        const SimLink& link = *m_links.at(i);
        const QString where = line.medium == SimLink::Medium::Pty
                                  ? QStringLiteral("pseudo-terminal %1").arg(link.PtyPath())
                                  : QStringLiteral("127.0.0.1:%1").arg(link.Port());
        lines.append(QStringLiteral("%1 on %2").arg(MediumText(line.medium), where));
        for (const QString& description : line.descriptions) {
            lines.append(QStringLiteral("  ") + description);
        }
    }
    return lines;
}
