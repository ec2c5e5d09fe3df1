// Identity and addressing of one register: the information records of physical and virtual
// registers. Held by shared_ptr from the register; readers and module-register builders change them.
#pragma once

#include <cstdint>
#include <memory>

#include <QtCore/QString>

#include "model/Statement.h"

class RegisterInformation
{
public:
    RegisterInformation();
    RegisterInformation(const RegisterInformation&) = default;
    RegisterInformation(RegisterInformation&&) = default;
    RegisterInformation& operator=(const RegisterInformation&) = default;
    RegisterInformation& operator=(RegisterInformation&&) = default;
    virtual ~RegisterInformation() = default;

    QString GetUniqueIdentifier() const { return m_uniqueIdentifier; }
    /// The same text without a new reference to it; valid while the record holds it.
    const QString& UniqueIdentifier() const { return m_uniqueIdentifier; }
    uint16_t GetAddress() const { return m_address; }
    bool GetDirectAccess() const { return m_directAccess; }
    QString GetMnemonic() const { return m_mnemonic; }
    QString GetExpandedName() const { return m_expandedName; }
    QString GetDescription() const { return m_description; }
    QString GetDefaultValue() const { return m_defaultValue; }
    QString GetReadCommand() const { return m_rare ? m_rare->readCommand : QString(); }
    QString GetWriteCommand() const { return m_rare ? m_rare->writeCommand : QString(); }
    QString GetStringFormat() const { return m_rare ? m_rare->stringFormat : QString(); }
    std::shared_ptr<Statement> GetSigned() const { return m_signed; }
    /// The same statement without a new reference to it; valid while the record holds it.
    const std::shared_ptr<Statement>& SignedStatement() const { return m_signed; }
    QString GetRegisterAttribute() const { return m_registerAttribute; }
    int16_t GetSizeConcatenation() const { return m_sizeConcatenation; }
    /// Block reads store values only for registers whose flag is true.
    bool IsPhysical() const { return m_isPhysical; }
    bool GetAlwaysWrites() const { return m_alwaysWrites; }

    void SetUniqueIdentifier(const QString& value) { m_uniqueIdentifier = value; }
    void SetAddress(uint16_t value) { m_address = value; }
    void SetDirectAccess(bool value) { m_directAccess = value; }
    void SetMnemonic(const QString& value) { m_mnemonic = value; }
    void SetExpandedName(const QString& value) { m_expandedName = value; }
    void SetDescription(const QString& value) { m_description = value; }
    void SetDefaultValue(const QString& value) { m_defaultValue = value; }
    void SetReadCommand(const QString& value);
    void SetWriteCommand(const QString& value);
    void SetRegisterAttribute(const QString& value) { m_registerAttribute = value; }
    /// A null statement is stored as the empty one, so evaluators never meet a null.
    void SetSigned(std::shared_ptr<Statement> value);
    void SetPhysical(bool value) { m_isPhysical = value; }

protected:
    /// A null statement is stored as the empty one.
    explicit RegisterInformation(std::shared_ptr<Statement> isSigned);

    QString m_uniqueIdentifier;
    uint16_t m_address = 0;
    bool m_directAccess = false;
    QString m_mnemonic;
    QString m_expandedName;
    QString m_description;
    QString m_defaultValue;
    std::shared_ptr<Statement> m_signed;
    QString m_registerAttribute;
    int16_t m_sizeConcatenation = 4;
    bool m_isPhysical = false;
    bool m_alwaysWrites = false;

    /// Keeps the texts; a record whose texts are all null keeps nothing aside.
    void SetRareTexts(QString readCommand, QString writeCommand, QString stringFormat);

private:
    /// Texts few registers state, kept aside: a record without them holds one null pointer. Copies
    /// of a record share them until one of the copies changes one.
    struct TRareTexts
    {
        QString readCommand;
        QString writeCommand;
        QString stringFormat;
    };
    TRareTexts& OwnRareTexts();

    std::shared_ptr<TRareTexts> m_rare;
};

/// The texts of a physical record as a reader gathers them, handed to the record in one piece.
struct PhysicalTexts
{
    QString uniqueIdentifier;
    QString mnemonic;
    QString expandedName;
    QString description;
    QString defaultValue;
    QString readCommand;
    QString writeCommand;
    QString stringFormat;
    QString registerAttribute;
    /// Out of line: a reader then releases what is left of the texts with one call.
    ~PhysicalTexts();
};

class PhysicalInformation : public RegisterInformation
{
public:
    PhysicalInformation();
    PhysicalInformation(PhysicalTexts&& texts, uint16_t address, bool directAccess,
                        std::shared_ptr<Statement> isSigned, int16_t sizeConcatenation, bool alwaysWrites);
    PhysicalInformation(QString uniqueIdentifier, uint16_t address, bool directAccess, QString mnemonic,
                        QString expandedName, QString description, QString defaultValue, QString readCommand,
                        QString writeCommand, QString stringFormat, std::shared_ptr<Statement> isSigned,
                        QString registerAttribute, int16_t sizeConcatenation, bool alwaysWrites);
};

/// The texts of a virtual record as a reader gathers them, handed to the record in one piece.
struct VirtualTexts
{
    QString uniqueIdentifier;
    QString mnemonic;
    QString expandedName;
    QString description;
    QString defaultValue;
    QString registerAttribute;
    QString stringConcatenation;
    QString hideText;
    QString format;
    QString file;
    QString certEnableRegister;
    QString certNameRegister;
    QString certSizeRegister;
    QString certData;
    QString certMaxSize;
    /// Out of line: a reader then releases what is left of the texts with one call.
    ~VirtualTexts();
};

class VirtualInformation : public RegisterInformation
{
public:
    VirtualInformation() = default;
    explicit VirtualInformation(VirtualTexts&& texts);
    VirtualInformation(const QString& uniqueIdentifier, const QString& mnemonic, const QString& expandedName,
                       const QString& description, const QString& defaultValue,
                       const QString& registerAttribute, const QString& stringConcatenation,
                       const QString& hideText, const QString& format, const QString& file,
                       const QString& certEnableRegister, const QString& certNameRegister,
                       const QString& certSizeRegister, const QString& certData, const QString& certMaxSize);

    /// "1" marks a register whose value is the text built from its components.
    QString GetStringConcatenation() const { return m_stringConcatenation; }
    /// How components are joined or split: "IPV4", "MAC", "UTF8", "INVERTED".
    QString GetFormat() const { return m_format; }
    QString GetFile() const { return m_file; }
    QString GetCertEnableRegister() const { return m_certEnableRegister; }
    QString GetCertNameRegister() const { return m_certNameRegister; }
    QString GetCertSizeRegister() const { return m_certSizeRegister; }
    QString GetCertData() const { return m_certData; }
    QString GetCertMaxSize() const { return m_certMaxSize; }
    QString GetHideText() const { return m_hideText; }

private:
    QString m_stringConcatenation;
    QString m_format;
    QString m_file;
    QString m_certEnableRegister;
    QString m_certNameRegister;
    QString m_certSizeRegister;
    QString m_certData;
    QString m_certMaxSize;
    QString m_hideText;
};
