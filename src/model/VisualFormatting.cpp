#include "model/VisualFormatting.h"

#include <utility>

TypeConversion::TypeConversion(const QString& sourceType, const QString& targetType)
    : m_sourceType(sourceType)
    , m_targetType(targetType)
{
}

ValueTransformation::ValueTransformation()
    : m_transformation(std::make_shared<Statement>())
    , m_reverseTransformation(std::make_shared<Statement>())
{
}

ValueTransformation::ValueTransformation(std::shared_ptr<Statement> transformation,
                                         std::shared_ptr<Statement> reverseTransformation)
    : m_transformation(transformation ? std::move(transformation) : std::make_shared<Statement>())
    , m_reverseTransformation(reverseTransformation ? std::move(reverseTransformation)
                                                    : std::make_shared<Statement>())
{
}

AffixAppend::AffixAppend(const QString& prefix, const QString& suffix)
    : m_prefix(prefix)
    , m_suffix(suffix)
{
}

VisualFormatting::VisualFormatting()
    : m_complexRepresentation(std::make_shared<ComplexRepresentation>())
    , m_stringRepresentation(std::make_shared<StringRepresentation>())
{
}

VisualFormatting::VisualFormatting(const TypeConversion& typeConversion,
                                   const ValueTransformation& valueTransformation,
                                   std::shared_ptr<ComplexRepresentation> complexRepresentation,
                                   std::shared_ptr<StringRepresentation> stringRepresentation,
                                   const AffixAppend& affixAppend)
    : m_typeConversion(typeConversion)
    , m_valueTransformation(valueTransformation)
    , m_complexRepresentation(complexRepresentation ? std::move(complexRepresentation)
                                                    : std::make_shared<ComplexRepresentation>())
    , m_stringRepresentation(stringRepresentation ? std::move(stringRepresentation)
                                                  : std::make_shared<StringRepresentation>())
    , m_affixAppend(affixAppend)
{
}
