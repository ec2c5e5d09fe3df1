/*
 * Supplies the steps of a serial firmware update for one module family on top of TSerialFamily.
 * IsNewBootloader picks the form of a step: for older bootloaders, preparing and finishing succeed
 * without sending anything, erasing takes two timed commands and writing fails. The constructor
 * fills base fields such as registers, waits and block size, and the model classes at the end
 * differ in their ids and a few settings.
 */
#include "firmware/TIoModule.h"

#include <QtCore/QDateTime>

namespace {
constexpr uint32_t kEraseOldWaitMs = 6000;
// Covers both waits of EraseOld: 2 x 6000 ms.
constexpr uint32_t kEraseOldEstimateMs = 12000;
constexpr uint16_t kCommandEraseFirst = 2;
constexpr uint16_t kCommandEraseSecond = 3;
constexpr int kIdentifyCalls = 3;
constexpr int kAppTries = 3;
constexpr uint16_t kClockModelRestartRegister = 2100;
} // namespace

TIoModule::TIoModule(TDeviceContext context, uint16_t deviceId, uint16_t bootloaderId)
    : TSerialFamily(std::move(context), deviceId, bootloaderId)
{
    m_blockSize = 240;
    m_addressUnit = 1;
    m_startAddress = 7168;
    m_bootWaitMs = 15000;
    m_appWaitMs = 15000;
    m_commandFunction = kFunctionProtectedWrite;
    // Both registers start as 4059; the models that set their clock replace the restart register
    // with 2100 in their own constructors.
    m_commandRegister = kCommandRegister;
    m_restartRegister = kCommandRegister;
    m_searchClearsError = true;
}

bool TIoModule::EnterBootloaderMode(uint32_t a, uint32_t b) { return EnterBootloader(a, b, false, 0, true); }

bool TIoModule::InitBootloaderMode(uint8_t /*flag*/)
{
    if (!IsNewBootloader()) {
        return true;
    }
    if (!WriteCommandMultiple(kCommandPrepare)) {
        return false;
    }
    // The order is id, version, size, and the first one refused ends the step, so the size is not
    // sent after a refused version.
    return SendBootloaderId() && SendFirmwareVersion() && SendProgramSize();
}

bool TIoModule::EraseMemory()
{
    BeginStep(BREMIT_STEP_ERASE);
    return IsNewBootloader() ? EraseAll() : EraseOld();
}

bool TIoModule::EraseOld()
{
    // The two erase commands depend on each other: the second is sent only after the first wait
    // has passed and the status reads as done.
    if (!WriteCommand(m_commandRegister, m_commandFunction, kCommandEraseFirst, 3)) {
        return false;
    }
    StartTimedWait(kEraseOldWaitMs, kEraseOldEstimateMs);
    if (!ReadCommandStatusDone() ||
        !WriteCommand(m_commandRegister, m_commandFunction, kCommandEraseSecond, 3)) {
        return false;
    }
    Wait(kEraseOldWaitMs);
    if (!ReadCommandStatusDone()) {
        return false;
    }
    SetTiming(m_estimateMs.load(), m_estimateMs.load());
    return true;
}

bool TIoModule::WriteMemory()
{
    // The family has no write path for bootloaders older than 1.10.
    if (!IsNewBootloader()) {
        return false;
    }
    return SendBlocks(kBlockTimeoutMs);
}

// The argument is ignored, and what goes out is the finishing command; the size itself was already
// sent by InitBootloaderMode.
bool TIoModule::WriteProgramSize(uint32_t /*value*/)
{
    if (!IsNewBootloader()) {
        return true;
    }
    BeginStep(BREMIT_STEP_TEST_FIRMWARE);
    StartTimedWait(kCommandExchangeMs, kCommandExchangeMs);
    // The first good answer ends the loop; the step fails only after 5 attempts without one.
    for (int attempt = 0; attempt < kFinishAttempts; ++attempt) {
        if (m_modbus->BootCommand(kSubFinish, {}, m_context.timing.Timeout(kBootCommandTimeoutMs), 0,
                                  nullptr) == TProtocolModbus::kStatusOk) {
            return true;
        }
    }
    return false;
}

// Each try makes sure the port is open, sends the restart, closes the port, waits, reopens it and
// identifies the module. Any step that fails uses up the whole try. With 3 tries of 3
// identifications, the module is asked at most 9 times on its own port.
bool TIoModule::EnterAppMode(uint32_t /*a*/, uint32_t /*b*/)
{
    BeginStep(BREMIT_STEP_ENTER_APPLICATION);
    for (int attempt = 1; attempt <= kAppTries; ++attempt) {
        SetTry(static_cast<uint8_t>(attempt));
        // A try that follows a failed one starts on a freshly opened port, not on the stale one.
        if (!m_modbus->IsOpen() && !m_modbus->Open()) {
            continue;
        }
        // Only current bootloaders get the start command, and if it is refused no restart is sent
        // in this try.
        if (IsNewBootloader() && !WriteCommandMultiple(kCommandStartApplication)) {
            continue;
        }
        BeginStep(BREMIT_STEP_ENTER_APPLICATION);
        if (IsNewBootloader()) {
            // The result is dropped in both branches: whether the restart worked is judged by the
            // identification after the wait.
            static_cast<void>(m_modbus->WriteRegisters(kFunctionWriteMultiple, m_commandRegister, true, 1,
                                                       {kCommandRestart}));
        } else {
            static_cast<void>(WriteCommand(m_commandRegister, m_commandFunction, kCommandRestart, 1));
        }
        if (!m_modbus->Close()) {
            continue;
        }
        // The port stays closed during the wait, so the identification below runs on a newly
        // opened one.
        StartTimedWait(m_appWaitMs, m_appWaitMs);
        if (m_modbus->Open()) {
            for (int call = 0; call < kIdentifyCalls; ++call) {
                // An answer alone is not enough: a module still in its bootloader has not
                // returned, so it is asked again.
                if (IdentifyDevice(1) && !m_inBootloader) {
                    m_appVersion = DigitsToNumber(Revision());
                    // Clears an error left by an earlier try, so that a later success does not
                    // report it.
                    m_error = BREMIT_ERROR_NONE;
                    return true;
                }
            }
            m_modbus->Close();
            continue;
        }
        // The port went: only a module found running its application elsewhere is back. A search that
        // finds nothing is no return.
        if (FindDeviceOnPorts() == TSearchResult::InApplication) {
            m_appVersion = DigitsToNumber(Revision());
            m_error = BREMIT_ERROR_NONE;
            return true;
        }
    }
    m_modbus->Close();
    // An error already set by a failed step is kept, as it says more than the general one.
    if (m_error == BREMIT_ERROR_NONE) {
        m_error = BREMIT_ERROR_NO_RETURN;
    }
    return false;
}

void TIoModule::WriteClock()
{
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const QDate date = now.date();
    const QTime time = now.time();
    // The order of the values is the order of the registers from 1039 on; at 14:07:09 UTC the last
    // three are 14, 7 and 9.
    const QList<uint16_t> values = {
        static_cast<uint16_t>(date.year()),   static_cast<uint16_t>(date.month()),
        static_cast<uint16_t>(date.day()),    static_cast<uint16_t>(time.hour()),
        static_cast<uint16_t>(time.minute()), static_cast<uint16_t>(time.second())};
    // The clock is a courtesy: a module that does not take it is updated all the same.
    static_cast<void>(m_modbus->WriteRegisters(kFunctionWriteMultiple, kClockRegister, false, 3, values));
}

bool TIoModule::VerifyFirmwareUpdate()
{
    if (!CheckVersionAndFinish()) {
        return false;
    }
    // Must come before the port is closed, and is reached only when the version check has passed.
    if (m_setsClock) {
        WriteClock();
    }
    m_modbus->Close();
    FreeImage();
    return true;
}

TMarloxConnect::TMarloxConnect(TDeviceContext context)
    : TIoModule(std::move(context), 768, 0x0190)
{
}

TMarloxPlexor::TMarloxPlexor(TDeviceContext context)
    : TIoModule(std::move(context), 769, 0x0191)
{
    // Works on m_modbus, so it has to run after the base constructor, as it does in this body.
    SetRs485(true);
}

TMarloxOEE_WRL::TMarloxOEE_WRL(TDeviceContext context)
    : TIoModule(std::move(context), 784, 0x0211)
{
    // Overrides the 4059 set by the base constructor, so it cannot move ahead of it.
    SetRestartRegister(kClockModelRestartRegister);
    SetClockAfterUpdate(true);
}

TMarloxOEE_ETH::TMarloxOEE_ETH(TDeviceContext context)
    : TIoModule(std::move(context), 785, 0x0212)
{
    SetRestartRegister(kClockModelRestartRegister);
    SetClockAfterUpdate(true);
}

TMarloxIoT_WRL::TMarloxIoT_WRL(TDeviceContext context)
    : TIoModule(std::move(context), 786, 0x0213)
{
    SetRestartRegister(kClockModelRestartRegister);
    SetClockAfterUpdate(true);
}

TMarloxIoT_ETH::TMarloxIoT_ETH(TDeviceContext context)
    : TIoModule(std::move(context), 787, 0x0214)
{
    SetRestartRegister(kClockModelRestartRegister);
    SetClockAfterUpdate(true);
}
