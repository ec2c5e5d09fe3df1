#include "model/VisualFormatting.h"

#include <utility>

TypeConversion::TypeConversion(QString sourceType, QString targetType)
    : m_sourceType(std::move(sourceType))
    , m_targetType(std::move(targetType))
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

AffixAppend::AffixAppend(QString prefix, QString suffix)
    : m_prefix(std::move(prefix))
    , m_suffix(std::move(suffix))
{
}

VisualFormatting::VisualFormatting()
    : m_complexRepresentation(std::make_shared<ComplexRepresentation>())
    , m_stringRepresentation(std::make_shared<StringRepresentation>())
{
}

VisualFormatting::VisualFormatting(TypeConversion typeConversion, ValueTransformation valueTransformation,
                                   std::shared_ptr<ComplexRepresentation> complexRepresentation,
                                   std::shared_ptr<StringRepresentation> stringRepresentation,
                                   AffixAppend affixAppend)
    : m_typeConversion(std::move(typeConversion))
    , m_valueTransformation(std::move(valueTransformation))
    , m_complexRepresentation(complexRepresentation ? std::move(complexRepresentation)
                                                    : std::make_shared<ComplexRepresentation>())
    , m_stringRepresentation(stringRepresentation ? std::move(stringRepresentation)
                                                  : std::make_shared<StringRepresentation>())
    , m_affixAppend(std::move(affixAppend))
{
}
