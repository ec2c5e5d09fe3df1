// The control interface of the fake firmware-update library (libBremitDll*.so built from
// FakeBremit.cpp for the screen's tests): each export answers what the test scripted, counts its calls
// and can be held until the test releases it. Resolved by the tests from the same loaded file.
#pragma once

#include <cstdint>

extern "C" {
/// Forgets every script, hold, port and call.
void FakeBremitReset();
/// The result the named export gives from now on (booleans: 0 or 1; BremitOpen: 0 or 1; BremitGetError:
/// the code; BremitGetKarvoIDFromName: the id).
void FakeBremitSetResult(const char* name, int result);
/// The next call of the named export waits until FakeBremitRelease.
void FakeBremitHold(const char* name);
void FakeBremitRelease();
/// Whether a call is waiting at a hold.
int FakeBremitIsHeld();
/// How often the named export was called.
int FakeBremitCallCount(const char* name);
/// The names of the calls in order, separated by ','.
const char* FakeBremitCalls();
/// A serial port the port list reports.
void FakeBremitAddPort(int number, const char* path, const char* friendlyName);
/// The port list reports no port any more (the device was unplugged).
void FakeBremitClearPorts();
/// The path of the last BremitOpen, the port of the last BremitSetCommPort, the device id of the last
/// BremitOpen.
const char* FakeBremitLastOpenPath();
int FakeBremitLastPort();
int FakeBremitLastOpenDeviceId();
}

using FakeBremitSetResultFunction = void (*)(const char*, int);
using FakeBremitNameFunction = void (*)(const char*);
using FakeBremitVoidFunction = void (*)();
using FakeBremitIntFunction = int (*)();
using FakeBremitCountFunction = int (*)(const char*);
using FakeBremitTextFunction = const char* (*)();
using FakeBremitAddPortFunction = void (*)(int, const char*, const char*);
