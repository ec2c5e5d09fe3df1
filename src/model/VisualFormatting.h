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

private:
    QString m_prefix;
    QString m_suffix;
};

class VisualFormatting
{
public:
    VisualFormatting();
    VisualFormatting(TypeConversion typeConversion, ValueTransformation valueTransformation,
                     std::shared_ptr<ComplexRepresentation> complexRepresentation,
                     std::shared_ptr<StringRepresentation> stringRepresentation, AffixAppend affixAppend);

    TypeConversion GetTypeConversion() const { return m_typeConversion; }
    ValueTransformation GetValueTransformation() const { return m_valueTransformation; }
    /// Never null: a bare ComplexRepresentation stands for "none".
    std::shared_ptr<ComplexRepresentation> GetComplexRepresentation() const
    {
        return m_complexRepresentation;
    }
    /// Never null: a bare StringRepresentation stands for "none".
    std::shared_ptr<StringRepresentation> GetStringRepresentation() const { return m_stringRepresentation; }
    AffixAppend GetAffixAppend() const { return m_affixAppend; }

private:
    TypeConversion m_typeConversion;
    ValueTransformation m_valueTransformation;
    std::shared_ptr<ComplexRepresentation> m_complexRepresentation;
    std::shared_ptr<StringRepresentation> m_stringRepresentation;
    AffixAppend m_affixAppend;
};
