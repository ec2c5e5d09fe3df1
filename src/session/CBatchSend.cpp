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
        // A device that did not answer is not said to be another model: the operator looks for the cable.
        m_side.ShowMessage(configured ? kTextOtherDevice : kTextNoDevice);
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
    if (!m_side.BeginWrite(m_address, m_sessionPassword)) {
        m_side.EndWrite();
        m_side.ShowMessage(kTextNotWritten);
        Stop(End::WriteFailed);
        return;
    }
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
    // The bus address goes last, alone, inside the sessions (the device refuses writes outside them):
    // the configuration's registers left it out, for a device that takes an address at once answers at
    // the new one only. Without an address mode it is the configuration's own. Its sessions then end
    // where it answers: at the new address, or at the old one for a device that moves at their end. A
    // failed write may have been taken with its reply lost: the end is looked for there all the same.
    const std::optional<int> busAddress =
        m_arguments.mode != kModeNoAddress ? std::optional<int>(m_address) : m_side.ConfiguredBusAddress();
    if (busAddress) {
        const int result = m_side.WriteBusAddress(*busAddress);
        if (result != 0) {
            m_side.ShowResultCode(result);
        }
    }
    m_side.EndWrite();
    ++m_written;
    if (m_arguments.statistics) {
        m_side.CountWritten(m_firstWritten);
    }
    m_firstWritten = false;
    m_side.CloseSessions(busAddress);
    m_state = State::WaitingForNext;
}

bool CBatchSend::AddressesGiven() const
{
    switch (m_arguments.mode) {
    case kModeRange:
        return m_listPosition >= m_arguments.addresses.size();
    case kModeAutoSet:
        return m_address >= kMaxAddress;
    default:
        return false;
    }
}

void CBatchSend::WaitingForNext()
{
    // After the last device nothing is left to send: the between-devices dialog would only offer to
    // write the device still connected once more.
    if (AddressesGiven()) {
        m_side.ShowMessage(kTextAddressesGiven);
        Stop(End::AddressesUsedUp);
        return;
    }
    if (!m_side.WaitForNextDevice()) {
        Stop(End::NextCancelled);
        return;
    }
    m_state = State::Identifying;
}
