// The command line of the program devsim: which lines (TCP ports, pseudo-terminals) it opens and which
// devices each line carries. A plain value and a pure parser.
//
//   devsim [LINE | DEVICE]...
//   LINE:   --tcp [port] | --rtu-tcp [port] | --pty          opens a line; later devices go on it
//   DEVICE: --description FILE | --registers FILE.ini        a device on the current line (devices
//           [--address N] [--password N] [--module SLOT=M]... named before the first line go on it)
//           [--seed NAME=VALUE]... [--takes-address at-once|at-session-end]
//           [--refuse-write ADDR[-ADDR][:CODE]]... [--refuse-read ADDR[-ADDR][:CODE]]...
//
// `--print-writes` (anywhere) prints every write a device takes, one line each, as it arrives.
// Faults (anywhere, for every device): `--late FACTOR`, `--lost`, `--chatter MS`, `--cut`, `--extra MS`
// or `--busy`, counted in time-outs of `--timeout MS`, for the next `--faulty N` replies or all of them.
// `--slave` is another name for `--address`. A line without devices serves an empty register list at
// address 1.
#pragma once

#include <cstdint>
#include <optional>

#include <QtCore/QList>
#include <QtCore/QPair>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include "DeviceSimulator.h"
#include "SimLink.h"

struct TDevsimDevice
{
    QString descriptionPath; // a device description, or
    QString registersPath;   // an INI register list, or neither (an empty register list)
    int address = 1;
    std::optional<uint16_t> password;
    QList<QPair<int, QString>> modules; // slot, description file or product name
    QList<QPair<QString, QString>> seeds; // mnemonic or identifier, value or text
    /// When a written bus address is taken; nullopt: never (it keeps the address it was given).
    std::optional<SimAddressTaking> addressTaking;
    QList<SimRefusal> refusedWrites; // addresses whose writes it refuses, with the exception it gives
    QList<SimRefusal> refusedReads;  // addresses a register read may not touch
};

struct TDevsimLine
{
    SimLink::Medium medium = SimLink::Medium::ModbusTcp;
    uint16_t port = 0;
    QList<TDevsimDevice> devices;
};

struct TDevsimCommandLine
{
    QList<TDevsimLine> lines;
    bool printWrites = false;
    SimFaultPlan fault; // SimFault::None: the devices behave
};

namespace DevsimCommandLine {
/// The usage text printed on a bad command line.
QString Usage();
/// One line for the user saying how the devices misbehave; empty when they do not.
QString DescribeFault(const SimFaultPlan& fault);
/// Parses the arguments (without the program name). False with the reason in `error`.
[[nodiscard]] bool Parse(const QStringList& arguments, TDevsimCommandLine* commandLine, QString* error);
} // namespace DevsimCommandLine
