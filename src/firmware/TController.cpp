/*
 * Drives a controller's bootloader through numbered commands, status polls and broadcast image
 * blocks. OpenFirmwareFile must succeed first, because the image description and the block writes
 * use the length, CRC and bytes it stores. SendCommand records the command in m_lastCommand, and
 * QueryStatus matches the reported number against it, so the two must run in that order.
 * WriteMemory broadcasts the whole image, asks for a check, and sends again the blocks the
 * bootloader lists.
 */
#include "firmware/TController.h"

#include <QtCore/QLoggingCategory>

#include "firmware/FirmwareFile.h"

namespace {
Q_LOGGING_CATEGORY(lcController, "orvalis.firmware.controller", QtInfoMsg)

constexpr uint32_t kBlockPauseMs = 20;
constexpr int kErasePolls = 5;
constexpr uint32_t kErasePollMs = 200;
constexpr int kCheckPolls = 5;
constexpr uint32_t kCheckPollMs = 1000;
constexpr uint32_t kCheckWaitMs = 5000;
constexpr int kUpdatePolls = 7;
constexpr uint32_t kUpdatePollMs = 5000;
constexpr int kResendHeaderBytes = 5; // address, function, type, count (2)
} // namespace

TController::TController(TDeviceContext context, uint16_t deviceId, uint16_t bootloaderId)
    : TSerialFamily(std::move(context), deviceId, bootloaderId)
{
    m_blockSize = kBlockBytes;
    m_addressUnit = 1;
    m_startAddress = 3584;
}

bool TController::SendMessage(uint8_t type, const QByteArray& data, QByteArray* answer)
{
    return m_modbus->MeiCommand(type, data, m_context.timing.Timeout(kBootCommandTimeoutMs), 0, answer) ==
           TProtocolModbus::kStatusOk;
}

// The command is recorded before sending, because QueryStatus needs it to recognise the answer.
bool TController::SendCommand(uint16_t command)
{
    m_lastCommand = command;
    return SendMessage(kTypeCommand, Big16(command));
}

bool TController::QueryStatus(uint8_t* status)
{
    QByteArray answer;
    if (!SendMessage(kTypeStatus, QByteArray(2, '\0'), &answer) || answer.size() < 7) {
        return false;
    }
    // The device reports the command in one byte, so only the low byte is compared. After an erase
    // (8), an answer naming 8 yields its own status byte, while one naming 4 reads as busy.
    const auto reported = static_cast<uint8_t>(answer[3]);
    *status = reported == (m_lastCommand & 0xFF) ? static_cast<uint8_t>(answer[4]) : kStatusBusy;
    m_lastCommand = 0;
    return true;
}

// Each poll pauses first, so even a quick command costs one pause. An unanswered query merely uses
// up a poll; a final status other than done ends the loop at once with false.
bool TController::PollStatus(int polls, uint32_t pauseMs)
{
    const uint16_t command = m_lastCommand;
    for (int poll = 0; poll < polls; ++poll) {
        Wait(pauseMs);
        m_lastCommand = command; // an answered query forgets it; every poll asks about the same command
        uint8_t status = kStatusBusy;
        if (QueryStatus(&status) && status != kStatusBusy && status != kStatusBusyToo) {
            return status == kStatusDone;
        }
    }
    return false;
}

bool TController::SendRestartToBootloader() { return SendCommand(kCommandBootloader); }

bool TController::EnterBootloaderMode(uint32_t a, uint32_t b)
{
    // The controller's application takes the restart as a command; no bootloader request goes first.
    return EnterBootloader(a, b, false, 0, false);
}

bool TController::InitBootloaderMode(uint8_t /*flag*/)
{
    // The pause comes before the message, and the length, CRC and bootloader id sent are those of
    // the opened file.
    StartTimedWait(kCommandExchangeMs, kCommandExchangeMs);
    return SendMessage(kTypeImage, Big32(m_imageLength) + Big16(m_imageCrc) + Big16(m_fileBootloaderId));
}

bool TController::EraseMemory()
{
    BeginStep(BREMIT_STEP_ERASE);
    if (!SendCommand(kCommandErase)) {
        return false;
    }
    // The 3000 ms estimate covers the 2000 ms wait and the five polls of 200 ms after it.
    StartTimedWait(2000, 3000);
    return PollStatus(kErasePolls, kErasePollMs);
}

uint32_t TController::ImageBlocks() const { return FirmwareFile::BlockCount(m_imageLength, kBlockBytes); }

bool TController::WriteBlock(uint32_t block)
{
    // The file header stays in m_image, so it is skipped here. Block 2 is read from header + 256
    // and goes to address 0x80100, sent as the bytes 08 01 00. The last block may be shorter than
    // 128 bytes; mid cuts it at the end of the image and the size field carries its real length.
    const qint64 start = FirmwareFile::kControllerHeaderBytes + static_cast<qint64>(block) * kBlockBytes;
    const QByteArray bytes = m_image.mid(start, kBlockBytes);
    const uint32_t address = (kBlockBase + block * kBlockBytes) & 0xFFFFFF;
    QByteArray data;
    data.append(static_cast<char>(address >> 16)).append(Big16(address & 0xFFFF));
    data.append(Big16(static_cast<uint16_t>(bytes.size()))).append(bytes);
    return SendMessage(kTypeBlock, data);
}

void TController::BroadcastPause()
{
    // Wire time, never shortened: each write starts by discarding what the port has not sent yet, and
    // nothing answers a broadcast to say it went out.
    m_context.timing.clock->Sleep(kBlockPauseMs);
    // Sleeping on the clock directly bypasses Wait, which otherwise keeps the elapsed time
    // current, so it is updated here.
    m_elapsedMs.store(static_cast<uint32_t>(MillisecondsNow() - m_stepStart));
}

bool TController::WriteBlocksBroadcast(const QList<uint16_t>& blocks)
{
    // Broadcasts: the bootloader answers none of them; the check that follows tells what it missed.
    m_modbus->SetAddress(0);
    for (const uint16_t block : blocks) {
        BroadcastPause();
        if (!WriteBlock(block)) {
            m_modbus->SetAddress(1);
            return false;
        }
    }
    // The last block needs its own pause before the next message. Address 1 is restored on both
    // exits because the commands that follow expect an answer.
    BroadcastPause();
    m_modbus->SetAddress(1);
    return true;
}

bool TController::WriteMemory()
{
    BeginStep(BREMIT_STEP_WRITE);
    const uint32_t blocks = ImageBlocks();
    if (m_image.isEmpty() || blocks == 0) {
        return false;
    }
    // One pause for each block plus the closing one: 100 blocks give an estimate of 2020 ms before
    // scaling.
    StartTimedWait(kBlockPauseMs, blocks * kBlockPauseMs + kBlockPauseMs);
    QList<uint16_t> all;
    for (uint32_t block = 0; block < blocks; ++block) {
        all.append(static_cast<uint16_t>(block));
    }
    if (!WriteBlocksBroadcast(all)) {
        return false;
    }
    BeginStep(BREMIT_STEP_TEST_FIRMWARE);
    // The check must be answered: a bootloader that says nothing has not confirmed a single block.
    if (!SendCommand(kCommandCheck)) {
        qCDebug(lcController) << "the write check was not answered";
        return false;
    }
    StartTimedWait(kCheckWaitMs, kCheckWaitMs);
    // Kept aside because an answered query zeroes m_lastCommand. PollStatus is no use here: it
    // returns false both for a check still busy and for one that finished with blocks missing, and
    // only the second leads to the resend list.
    const uint16_t check = m_lastCommand;
    uint8_t status = kStatusBusy;
    for (int poll = 0; poll < kCheckPolls; ++poll) {
        // The first poll needs no pause, as kCheckWaitMs has just passed.
        if (poll > 0) {
            Wait(kCheckPollMs);
        }
        m_lastCommand = check;
        if (QueryStatus(&status) && status != kStatusBusy && status != kStatusBusyToo) {
            break;
        }
        // Folds both busy values and a missing answer into one, so a single test after the loop
        // catches them all.
        status = kStatusBusy;
    }
    if (status == kStatusDone) {
        return true;
    }
    if (status == kStatusBusy) {
        return false; // never answered, or never finished checking
    }
    QByteArray answer;
    if (!SendMessage(kTypeResendList, {}, &answer)) {
        return false;
    }
    const QList<uint16_t> resend = ParseResendList(answer, blocks);
    qCDebug(lcController) << "blocks to send again:" << resend;
    StartTimedWait(kBlockPauseMs, static_cast<uint32_t>(resend.size()) * kBlockPauseMs);
    return WriteBlocksBroadcast(resend);
}

QList<uint16_t> TController::ParseResendList(const QByteArray& answer, uint32_t blockCount)
{
    QList<uint16_t> blocks;
    if (answer.size() < kResendHeaderBytes + 2) {
        return blocks;
    }
    // The count field has two bytes, but the bootloader's count is its low byte alone.
    const int count = static_cast<uint8_t>(answer[4]);
    // The last two bytes are not read as block numbers. An answer of 11 bytes holds (11 - 5 - 2) /
    // 2 = 2 numbers, so a count of 3 still reads only two and never runs past the end.
    const int held = static_cast<int>((answer.size() - kResendHeaderBytes - 2) / 2);
    for (int i = 0; i < std::min(count, held); ++i) {
        const qsizetype at = kResendHeaderBytes + 2 * static_cast<qsizetype>(i);
        const auto block = static_cast<uint16_t>((static_cast<uint8_t>(answer[at]) << 8) |
                                                 static_cast<uint8_t>(answer[at + 1]));
        if (block < blockCount) {
            blocks.append(block);
        }
    }
    return blocks;
}

bool TController::UpdateMemory()
{
    BeginStep(BREMIT_STEP_UPDATE_MEMORY);
    if (!SendCommand(kCommandUpdate)) {
        return false;
    }
    m_lastCommand = kReportedUpdate; // the bootloader reports the update under another number
    // The estimate is the 25 s wait plus seven polls of 5 s, 60 s in all.
    StartTimedWait(25000, 60000);
    return PollStatus(kUpdatePolls, kUpdatePollMs);
}

bool TController::WriteProgramSize(uint32_t /*value*/) { return UpdateMemory(); }

bool TController::EnterAppMode(uint32_t /*a*/, uint32_t /*b*/)
{
    return EnterApplication([this] { return SendCommand(kCommandStart); });
}

int TController::OpenFirmwareFile(const QString& path)
{
    // The file is read into a local and checked before the image members are filled; a failure at
    // either stage frees the image instead.
    QByteArray image;
    m_error =
        static_cast<uint8_t>(FirmwareFile::ReadFile(path, FirmwareFile::kCbinSuffix, kReadLimit, &image));
    FirmwareFile::TCbinHeader header;
    if (m_error == BREMIT_ERROR_NONE) {
        m_error = static_cast<uint8_t>(FirmwareFile::CheckControllerCbin(image, m_bootloaderId, &header));
    }
    if (m_error != BREMIT_ERROR_NONE) {
        FreeImage();
        return m_error;
    }
    m_image = image;
    // The length leaves out the header although m_image keeps it. ImageBlocks works from this
    // length, so it has to be set before m_blockCount below.
    m_imageLength = static_cast<uint32_t>(image.size() - FirmwareFile::kControllerHeaderBytes);
    m_payloadLength = header.payloadLength;
    m_fileVersion = header.version;
    m_fileBootloaderId = header.bootloaderId;
    m_imageCrc = header.crc;
    m_blockCount = ImageBlocks();
    return m_error;
}

TQ40M12::TQ40M12(TDeviceContext context, uint16_t deviceId)
    : TController(std::move(context), deviceId, 0x0200)
{
    m_bootWaitMs = 10000;
    m_appWaitMs = 15000;
}

bool TQ40M12::InitBootloaderMode(uint8_t flag)
{
    // The model message goes out only after the image description was accepted. Its body is 14
    // bytes: six fixed ones and eight zeros.
    if (!TController::InitBootloaderMode(flag)) {
        return false;
    }
    StartTimedWait(kCommandExchangeMs, kCommandExchangeMs);
    QByteArray model = QByteArray::fromHex("000000240008");
    model.append(QByteArray(8, '\0'));
    return SendMessage(kTypeModel, model);
}
