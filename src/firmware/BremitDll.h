/* The C interface of the firmware-update libraries libBremitDll.so (first generation, 35 functions) and
 * libBremitDllV2.so (second generation, 36), for the libraries and for the programs that load them by
 * file name. The two differ in BremitInitBootloaderMode's arguments and in BremitWriteSecondMemory,
 * which only the second has: a program resolves them through the BremitInitBootloaderModeGen1/Gen2
 * pointer types below; the first generation's own sources define BREMIT_FIRST_GENERATION. One update
 * session per loaded library; every function is called on the caller's thread, one call at a time;
 * only the progress callback runs on a thread of the library. */
#pragma once

#include <stdbool.h>
#include <stdint.h>

#if defined(BREMIT_BUILDING_LIBRARY)
#define BREMIT_EXPORT __attribute__((visibility("default")))
#else
#define BREMIT_EXPORT
#endif

#ifdef __cplusplus
#define BREMIT_NOEXCEPT noexcept
#else
#define BREMIT_NOEXCEPT
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Environment -------------------------------------------------------------------------------------- */

/* Serial ports are numbered 1, 2, … in the interface (BremitSetCommPort, SerialPortEntry). Without
 * this variable the numbers go to the ports the system lists, in the order of their device paths, and
 * a path keeps its number for the life of the process. When it is set (e.g. to
 * "/tmp/bench/port1:/tmp/bench/port2"), the ports are exactly the listed paths, separated by ':',
 * numbered by their position in the list; a path that does not exist at the moment is not listed but
 * keeps its number. A device that restarts and comes back on another path of the list is found there.
 * Meant for benches and tests without real ports (pseudo-terminals, or links to them). */
#define BREMIT_ENV_SERIAL_PORTS "ORVALIS_SERIAL_PORTS"

/* A positive decimal factor applied to every wait of the update steps (restart waits, erase and
 * memory-update waits, retry deadlines, reply time-outs), e.g. "0.01" for a simulated device that
 * runs 100 times faster than the real one. Reply time-outs never go below 500 ms and the serial
 * transport's byte gaps are never scaled. Unset, empty or not a positive number: 1. */
#define BREMIT_ENV_TIME_SCALE "BREMIT_TIME_SCALE"

/* Constants ---------------------------------------------------------------------------------------- */

/* Arrays given to BremitGetDeviceList and BremitGetSerialPortList must hold this many entries; the
 * library never fills more. */
#define BREMIT_MAX_LIST_ENTRIES 255

/* The maker's USB vendor id and the USB product id of its HID bootloaders (BremitSelectDevice, the
 * signature of HEX firmware files). */
#define BREMIT_USB_VENDOR_ID 0x3E2A
#define BREMIT_USB_BOOTLOADER_PRODUCT_ID 0x0810

/* Error codes (BremitGetError). */
#define BREMIT_ERROR_NONE 0
#define BREMIT_ERROR_FILE 1        /* file missing, unreadable, wrong extension, empty, bad length or CRC */
#define BREMIT_ERROR_HEX_RECORD 2  /* HEX record with a bad checksum, bad length or type above 5 */
#define BREMIT_ERROR_HEX_LINES 4   /* the lines of a HEX file could not be held */
#define BREMIT_ERROR_SIGNATURE 7   /* HEX file without signature record, or unknown signature marker */
#define BREMIT_ERROR_DEVICE_TYPE 8 /* the signature's device type is not the device's */
#define BREMIT_ERROR_VENDOR_ID 9   /* the signature's vendor id is not BREMIT_USB_VENDOR_ID */
#define BREMIT_ERROR_PRODUCT_ID 10 /* the signature's product id is not BREMIT_USB_BOOTLOADER_PRODUCT_ID */
#define BREMIT_ERROR_BOOTLOADER_ID 11   /* the firmware's bootloader id is not the device's */
#define BREMIT_ERROR_PORT 14            /* no serial port could be opened, or the selected one */
#define BREMIT_ERROR_NO_DEVICE 15       /* no device answered the identification request */
#define BREMIT_ERROR_NO_RETURN 17       /* the device did not come back after a restart */
#define BREMIT_ERROR_NO_DEVICE_CLASS 18 /* no device class exists for the device id */

/* Step indices (BremitGetUpdateStepIndex, progress callback). */
#define BREMIT_STEP_IDENTIFY 0
#define BREMIT_STEP_ENTER_BOOTLOADER 1
#define BREMIT_STEP_ERASE 2
#define BREMIT_STEP_WRITE 3
#define BREMIT_STEP_UPDATE_MEMORY 4
#define BREMIT_STEP_TEST_FIRMWARE 5
#define BREMIT_STEP_ENTER_APPLICATION 6
#define BREMIT_STEP_VERIFY 7 /* first generation only */

/* Records ------------------------------------------------------------------------------------------ */

#pragma pack(push, 1)
/* One USB HID device present (BremitGetDeviceList). Texts are 8-bit (UTF-8), zero-terminated when
 * shorter than their field; a field filled to its end has no terminator. */
typedef struct
{
    uint16_t vendorId; /* little-endian on every supported machine */
    uint16_t productId;
    uint16_t releaseNumber; /* the maker's bootloaders report their bootloader id here */
    char serialNumber[255];
    char productName[255];
    char vendorName[255];
    char modelName[255]; /* model of the device table for the maker's devices, else empty */
} HidDeviceEntry;

/* One serial port (BremitGetSerialPortList). */
typedef struct
{
    uint8_t portNumber;     /* the number to give BremitSetCommPort */
    char portName[255];     /* device path, e.g. /dev/ttyUSB0, zero-terminated, cut to 254 bytes */
    char friendlyName[255]; /* the port's description, zero-terminated, cut to 254 bytes */
} SerialPortEntry;
#pragma pack(pop)

#ifdef __cplusplus
static_assert(sizeof(HidDeviceEntry) == 1026, "binary interface");
static_assert(sizeof(SerialPortEntry) == 511, "binary interface");
#endif

/* Progress callback: user value given to BremitShow, percent of the current step (may exceed 100),
 * step index, estimated time left of the step as a fraction of a day (seconds / 86400). Called on the
 * library's progress thread every 150 ms while shown. */
typedef void (*BremitProgressCallback)(uint32_t user, int32_t percent, uint8_t step, double timeLeft);

/* Functions ---------------------------------------------------------------------------------------- */
/* Every function answers at once with a neutral result (false, 0, an empty text, nothing filled) when
 * what it needs does not exist: the USB HID transport (BremitInit) for the list and HID functions, the
 * session (BremitOpen) for the update functions. Texts returned stay valid until the next call of the
 * same function; they are never null. No function lets an error escape. */

/* Creates the USB HID transport. A second call releases the first one. */
BREMIT_EXPORT bool BremitInit(void) BREMIT_NOEXCEPT;
/* Frees the session, the device and its progress thread (no callback comes afterwards), saves and frees
 * the frame log, frees the HID transport. */
BREMIT_EXPORT void BremitTerminate(void) BREMIT_NOEXCEPT;
/* "major.minor.release", minor and release in two digits. */
BREMIT_EXPORT const char* BremitGetDllVersion(void) BREMIT_NOEXCEPT;
/* Fills one entry per USB HID device present, at most BREMIT_MAX_LIST_ENTRIES; returns the count. */
BREMIT_EXPORT int BremitGetDeviceList(HidDeviceEntry* entries) BREMIT_NOEXCEPT;
/* Waits up to 10 s for the number of USB HID devices to change; false at once when the session's
 * device is not updated over USB HID. */
BREMIT_EXPORT bool BremitWaitDeviceListChange(void) BREMIT_NOEXCEPT;
/* One input report of the selected USB HID device (at most maxLength bytes). */
BREMIT_EXPORT bool BremitRead(uint8_t* buffer, int maxLength, int* count) BREMIT_NOEXCEPT;
/* One output report to the selected USB HID device. */
BREMIT_EXPORT bool BremitWrite(const uint8_t* buffer, int length) BREMIT_NOEXCEPT;
/* Fills one entry per serial port, at most BREMIT_MAX_LIST_ENTRIES; with openTest 1 only the ports that
 * can be opened now. Returns the count. */
BREMIT_EXPORT int BremitGetSerialPortList(SerialPortEntry* entries, uint8_t openTest) BREMIT_NOEXCEPT;
/* Device id of the first row of the device table whose model name the text contains; 0 when none. An
 * exact model name always finds its own row. */
BREMIT_EXPORT int16_t BremitGetKarvoIDFromName(const char* name) BREMIT_NOEXCEPT;
/* Device id for a bootloader id; 0 when none. */
BREMIT_EXPORT int16_t BremitGetKarvoIDFromBootID(int16_t bootloaderId) BREMIT_NOEXCEPT;
/* Model name of a device id; an empty text when the id has no name or no session exists. */
BREMIT_EXPORT const char* BremitGetDeviceName(int16_t deviceId) BREMIT_NOEXCEPT;
/* For 0 the bootloader id the connected device reports, else the one expected for the device id; 0 when
 * unknown. */
BREMIT_EXPORT int16_t BremitGetBootloaderID(int16_t deviceId) BREMIT_NOEXCEPT;
/* Serial port number (SerialPortEntry::portNumber) for the next operations. */
BREMIT_EXPORT void BremitSetCommPort(int portNumber) BREMIT_NOEXCEPT;
/* Opens (or reopens) the session with a firmware file for a device id (0: identify the device on the
 * serial port first). frameLogFolder, when not null, turns the frame log on; its frames are saved on
 * BremitTerminate to <user data>/<frameLogFolder>/Frames.txt (one folder name, no separators). Returns
 * 1 when opened, 0 when not (reason in BremitGetError). The second argument is ignored. */
BREMIT_EXPORT uint8_t BremitOpen(const char* firmwarePath, uint8_t unused, int16_t deviceId,
                                 const char* frameLogFolder) BREMIT_NOEXCEPT;
BREMIT_EXPORT bool BremitIsOpened(void) BREMIT_NOEXCEPT;
/* The session's (second generation: the device's) error code, or that of the last failed BremitOpen
 * without a session. */
BREMIT_EXPORT uint8_t BremitGetError(void) BREMIT_NOEXCEPT;
BREMIT_EXPORT int16_t BremitGetFirmwareVersion(void) BREMIT_NOEXCEPT;
BREMIT_EXPORT int16_t BremitGetBootloaderIDFromFirmwareFile(void) BREMIT_NOEXCEPT;
/* The opened file fits the connected device (or, when none answers, the device id). */
BREMIT_EXPORT bool BremitIsValidFirmwareFile(int16_t deviceId) BREMIT_NOEXCEPT;
/* Step 1: brings the device into its bootloader (the caller passes 0, 0). */
BREMIT_EXPORT bool BremitEnterBootloaderMode(uint32_t a, uint32_t b) BREMIT_NOEXCEPT;
/* Chooses the USB HID device for later reports; true for devices not updated over USB HID. */
BREMIT_EXPORT bool BremitSelectDevice(uint16_t vendorId, uint16_t productId,
                                      uint16_t bootloaderId) BREMIT_NOEXCEPT;
/* Prepares the bootloader. Second generation: skipVersion 1 leaves out the firmware version
 * announcement; the first generation takes no argument. */
typedef bool (*BremitInitBootloaderModeGen1)(void);
typedef bool (*BremitInitBootloaderModeGen2)(uint8_t skipVersion);
#if defined(BREMIT_FIRST_GENERATION)
BREMIT_EXPORT bool BremitInitBootloaderMode(void) BREMIT_NOEXCEPT;
#else
BREMIT_EXPORT bool BremitInitBootloaderMode(uint8_t skipVersion) BREMIT_NOEXCEPT;
#endif
/* Step 2. */
BREMIT_EXPORT bool BremitEraseMemory(void) BREMIT_NOEXCEPT;
/* Step 3 (and, for old bootloaders, step 4). */
BREMIT_EXPORT bool BremitWriteMemory(void) BREMIT_NOEXCEPT;
/* Step 5: the transfer is complete (the caller passes 0). */
BREMIT_EXPORT bool BremitWriteProgramSize(uint32_t value) BREMIT_NOEXCEPT;
/* Step 6: starts the application (the caller passes 0, 0). */
BREMIT_EXPORT bool BremitEnterAppMode(uint32_t a, uint32_t b) BREMIT_NOEXCEPT;
/* Compares the firmware version the device reports with the file's. */
BREMIT_EXPORT bool BremitVerifyFirmwareUpdate(void) BREMIT_NOEXCEPT;
/* 0 on failure. */
BREMIT_EXPORT uint32_t BremitGetSerialNumber(void) BREMIT_NOEXCEPT;
BREMIT_EXPORT bool BremitSetSerialNumber(uint32_t serialNumber) BREMIT_NOEXCEPT;
#if !defined(BREMIT_FIRST_GENERATION)
/* Second generation only: writes the auxiliary image of the model that has one; true for the others. */
BREMIT_EXPORT bool BremitWriteSecondMemory(void) BREMIT_NOEXCEPT;
#endif
BREMIT_EXPORT uint8_t BremitGetUpdateStepIndex(void) BREMIT_NOEXCEPT;
/* Current step text, with " n/3" while the step is retried; empty without a session. */
BREMIT_EXPORT const char* BremitGetUpdateStepDescription(void) BREMIT_NOEXCEPT;
/* Percent of the current step; exceeds 100 when the step runs past its estimate. */
BREMIT_EXPORT int BremitGetWriteProgress(void) BREMIT_NOEXCEPT;
/* Time left of the current step as a fraction of a day. */
BREMIT_EXPORT double BremitGetTimeLeft(void) BREMIT_NOEXCEPT;
/* Starts (first call) or resumes the progress thread, which calls the callback every 150 ms. */
BREMIT_EXPORT void BremitShow(BremitProgressCallback callback, uint32_t user) BREMIT_NOEXCEPT;
/* Suspends the progress thread. */
BREMIT_EXPORT void BremitHide(void) BREMIT_NOEXCEPT;

#ifdef __cplusplus
}
#endif
