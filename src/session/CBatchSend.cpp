#include "session/CBatchSend.h"

CBatchSend::CBatchSend(const TArguments& arguments, const TConfigured& configured, TSide& side)
    : m_arguments(arguments)
    , m_configured(configured)
    , m_side(side)
{
}

int CBatchSend::DeviceIdentifierOf(const TInfoIndentification& info, std::optional<int> identifierRegister)
{
    if (info.ProductCode == kWalkProductCode && identifierRegister) {
        return *identifierRegister & 0xFFFF;
    }
    if (info.ProductCode == kFixedProductCode) {
        return kFixedDeviceIdentifier;
    }
    return info.DeviceType;
}

bool CBatchSend::IsConfiguredDevice(const TConfigured& configured, int deviceIdentifier, int firmwareVersion)
{
    return configured.deviceIdentifier == deviceIdentifier &&
           configured.firmwareVersion / 10 == firmwareVersion / 10;
}

QString CBatchSend::PasswordText(int value) { return QString::asprintf("%.04d", value); }

std::optional<bool> CBatchSend::CheckDevice()
{
    const std::optional<TInfoIndentification> info = m_side.Identify();
    if (!info) {
        return std::nullopt;
    }
    std::optional<int> identifierRegister;
    if (info->ProductCode == kWalkProductCode) {
        identifierRegister = m_side.ReadDeviceIdentifierRegister();
    }
    return IsConfiguredDevice(m_configured, DeviceIdentifierOf(*info, identifierRegister),
                              info->FirmwareNumber);
}

CBatchSend::End CBatchSend::Run()
{
    // The first device is checked before anything is shown as under way: a wrong one ends it at once.
    const std::optional<bool> first = CheckDevice();
    if (!first || !*first) {
        m_state = State::Ended;
        m_end = first ? End::FirstOtherDevice : End::FirstNotIdentified;
        m_side.ShowMessage(first ? kTextOtherDevice : kTextNoDevice);
        return m_end;
    }
    m_side.Start();
    m_state = State::Identifying;
    while (m_state != State::Ended) {
        switch (m_state) {
        case State::Identifying:
            Identifying();
            break;
        case State::ChoosingAddress:
            ChoosingAddress();
            break;
        case State::CheckingPassword:
            CheckingPassword();
            break;
        case State::Writing:
            Writing();
            break;
        case State::WaitingForNext:
            WaitingForNext();
            break;
        case State::Ended:
            break;
        }
    }
    m_side.Finish();
    return m_end;
}

void CBatchSend::Stop(End end)
{
    m_end = end;
    m_state = State::Ended;
}

void CBatchSend::Identifying()
{
    if (m_configured.hasRack) {
        m_side.Pause(kRackPauseMs);
    }
    // Every device is compared, not only the first: a device of another model is left untouched.
    const std::optional<bool> configured = CheckDevice();
    if (!configured || !*configured) {
        m_side.ShowMessage(kTextOtherDevice);
        Stop(configured ? End::OtherDevice : End::NotIdentified);
        return;
    }
    m_side.TakeValues();
    m_state = State::ChoosingAddress;
}

void CBatchSend::ChoosingAddress()
{
    switch (m_arguments.mode) {
    case kModeAsk: {
        const std::optional<QString> typed = m_side.AskAddress(m_address + 1);
        if (!typed) {
            Stop(End::AddressCancelled);
            return;
        }
        bool ok = false;
        const int address = typed->trimmed().toInt(&ok, 10);
        if (!ok) {
            Stop(End::AddressNotNumber);
            return;
        }
        m_address = address;
        break;
    }
    case kModeAddress:
        if (m_arguments.addresses.isEmpty()) {
            Stop(End::AddressesUsedUp);
            return;
        }
        m_address = m_arguments.addresses.constFirst();
        break;
    case kModeAutoSet:
        ++m_address;
        break;
    case kModeRange:
        if (m_listPosition >= m_arguments.addresses.size()) {
            Stop(End::AddressesUsedUp);
            return;
        }
        m_address = m_arguments.addresses.at(m_listPosition++);
        break;
    default:
        m_address = kMinAddress; // not written
        break;
    }
    if (m_address < kMinAddress || m_address > kMaxAddress) {
        Stop(End::AddressOutOfRange);
        return;
    }
    m_state = State::CheckingPassword;
}

void CBatchSend::CheckingPassword()
{
    QString devicePassword = m_arguments.password;
    if (m_arguments.validatePassword) {
        std::optional<int16_t> value;
        for (int attempt = 0; attempt < kPasswordReadAttempts && !value; ++attempt) {
            value = m_side.ReadPasswordRegister();
        }
        if (!value) {
            // Without the device's password nothing can be written to it: it is passed over.
            m_side.ShowMessage(kTextPasswordNotRead);
            ++m_skipped;
            m_state = State::WaitingForNext;
            return;
        }
        devicePassword = PasswordText(*value);
    }
    m_sessionPassword = m_arguments.password;
    if (m_arguments.password != devicePassword) {
        switch (m_side.AskPassword(devicePassword)) {
        case PasswordAnswer::Apply:
            m_sessionPassword = devicePassword;
            break;
        case PasswordAnswer::Cancel:
            Stop(End::PasswordCancelled);
            return;
        case PasswordAnswer::Skip:
            ++m_skipped;
            m_state = State::WaitingForNext;
            return;
        }
    }
    m_state = State::Writing;
}

void CBatchSend::Writing()
{
    m_side.BeginWrite(m_address, m_sessionPassword);
    // The sessions are closed on every way out once an opening was tried.
    if (m_side.OpenSessions() != 0) {
        m_side.CloseSessions(std::nullopt);
        m_side.EndWrite();
        m_side.ShowMessage(kTextNotWritten);
        Stop(End::SessionNotOpened);
        return;
    }
    if (!m_side.WriteConfiguration()) {
        m_side.CloseSessions(std::nullopt);
        m_side.EndWrite();
        m_side.ShowMessage(kTextNotWritten);
        Stop(End::WriteFailed);
        return;
    }
    // The address is written inside the sessions (the device refuses writes outside them); a device
    // takes it at once and answers the end of its sessions at the new address only.
    std::optional<int> movedTo;
    if (m_arguments.mode != kModeNoAddress) {
        const int result = m_side.WriteBusAddress(m_address);
        if (result != 0) {
            m_side.ShowResultCode(result);
        } else {
            movedTo = m_address;
        }
    }
    m_side.EndWrite();
    ++m_written;
    if (m_arguments.statistics) {
        m_side.CountWritten(m_firstWritten);
    }
    m_firstWritten = false;
    m_side.CloseSessions(movedTo);
    m_state = State::WaitingForNext;
}

void CBatchSend::WaitingForNext()
{
    if (!m_side.WaitForNextDevice()) {
        Stop(End::NextCancelled);
        return;
    }
    m_state = State::Identifying;
}
