// How a register's raw value becomes the shown text and back. Value record: copies share the
// statements and representation objects.
#pragma once

#include <memory>

#include <QtCore/QString>

#include "model/Representations.h"
#include "model/Statement.h"

class TypeConversion
{
public:
    TypeConversion() = default;
    TypeConversion(QString sourceType, QString targetType);

    QString GetSourceType() const { return m_sourceType; }
    QString GetTargetType() const { return m_targetType; }
    bool operator==(const TypeConversion&) const = default;

private:
    QString m_sourceType;
    QString m_targetType;
};

class ValueTransformation
{
public:
    ValueTransformation();
    ValueTransformation(std::shared_ptr<Statement> transformation,
                        std::shared_ptr<Statement> reverseTransformation);

    std::shared_ptr<Statement> GetTransformation() const { return m_transformation; }
    std::shared_ptr<Statement> GetReverseTransformation() const { return m_reverseTransformation; }
    /// The same statement objects.
    bool operator==(const ValueTransformation&) const = default;

private:
    std::shared_ptr<Statement> m_transformation;
    std::shared_ptr<Statement> m_reverseTransformation;
};

class AffixAppend
{
public:
    AffixAppend() = default;
    AffixAppend(QString prefix, QString suffix);

    QString GetPrefix() const { return m_prefix; }
    QString GetSuffix() const { return m_suffix; }
    bool operator==(const AffixAppend&) const = default;

private:
    QString m_prefix;
    QString m_suffix;
};

/// Immutable once built: copies share one block of parts, and every default-built formatting of a
/// thread shares that thread's default block.
class VisualFormatting
{
public:
    VisualFormatting();
    VisualFormatting(TypeConversion typeConversion, ValueTransformation valueTransformation,
                     std::shared_ptr<ComplexRepresentation> complexRepresentation,
                     std::shared_ptr<StringRepresentation> stringRepresentation, AffixAppend affixAppend);

    TypeConversion GetTypeConversion() const { return Parts().typeConversion; }
    ValueTransformation GetValueTransformation() const { return Parts().valueTransformation; }
    /// Never null: a bare ComplexRepresentation stands for "none".
    std::shared_ptr<ComplexRepresentation> GetComplexRepresentation() const
    {
        return Parts().complexRepresentation;
    }
    /// Never null: a bare StringRepresentation stands for "none".
    std::shared_ptr<StringRepresentation> GetStringRepresentation() const
    {
        return Parts().stringRepresentation;
    }
    AffixAppend GetAffixAppend() const { return Parts().affixAppend; }

    /// Holds these very parts: equal texts and the same statement and representation objects.
    bool Holds(const TypeConversion& typeConversion, const ValueTransformation& valueTransformation,
               const std::shared_ptr<ComplexRepresentation>& complexRepresentation,
               const std::shared_ptr<StringRepresentation>& stringRepresentation,
               const AffixAppend& affixAppend) const
    {
        const TParts& parts = Parts();
        return parts.complexRepresentation == complexRepresentation &&
               parts.stringRepresentation == stringRepresentation &&
               parts.valueTransformation == valueTransformation && parts.typeConversion == typeConversion &&
               parts.affixAppend == affixAppend;
    }

private:
    struct TParts
    {
        TypeConversion typeConversion;
        ValueTransformation valueTransformation;
        std::shared_ptr<ComplexRepresentation> complexRepresentation;
        std::shared_ptr<StringRepresentation> stringRepresentation;
        AffixAppend affixAppend;
    };

    /// A formatting moved from reads as a default one.
    const TParts& Parts() const { return m_parts ? *m_parts : *DefaultParts(); }
    static const std::shared_ptr<const TParts>& DefaultParts();

    std::shared_ptr<const TParts> m_parts;
};
