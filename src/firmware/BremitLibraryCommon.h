// What both firmware-update libraries' cores do alike behind their exports: the context given to a
// session, the version text, HID reports for BremitRead and BremitWrite, and the frame log's life.
// Called on the caller's thread, like the exports.
#pragma once

#include <cstdint>
#include <memory>

#include <QtCore/QByteArray>

#include "firmware/TDevice.h"

class HardDrvHID;
class TfrmFrames;

namespace BremitLibraryCommon {
/// `timing` when not null, else the system clock scaled by the time-scale environment variable.
TDeviceContext Context(const TTiming* timing, std::shared_ptr<THidBackend> hidBackend);
/// "major.minor.release" of the build, minor and release in two digits.
QByteArray VersionText();
/// One input report of the selected device into a caller's buffer.
bool ReadReport(HardDrvHID* hid, uint8_t* buffer, int maxLength, int* count);
bool WriteReport(HardDrvHID* hid, const uint8_t* buffer, int length);
/// Ends the current frame log (saving it when `save`) and, for a folder name, starts a new one.
void ReplaceFrameLog(std::unique_ptr<TfrmFrames>& frames, bool save, const char* folder);
} // namespace BremitLibraryCommon
