/*
 * Builds the parts of a register's formatting and packs them into one constant block held by a
 * shared pointer. Copying a formatting therefore copies one pointer, not five parts. Null
 * statements and representations are replaced by bare objects before the block is made, since it
 * cannot be changed afterwards.
 */
#include "model/VisualFormatting.h"

#include <utility>

TypeConversion::TypeConversion(QString sourceType, QString targetType)
    : m_sourceType(std::move(sourceType))
    , m_targetType(std::move(targetType))
{
}

// Each default transformation makes its own two statements, and equality compares the pointers, so
// two of them built separately are unequal although both do nothing.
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

// The block is built on a thread's first call and reused by its later calls. A formatting handed
// to another thread stays valid after this thread ends, because it holds its own share of the
// block.
const std::shared_ptr<const VisualFormatting::TParts>& VisualFormatting::DefaultParts()
{
    // One per thread, so threads building registers stay off each other's reference count.
    static thread_local const std::shared_ptr<const TParts> parts = std::make_shared<const TParts>(
        TParts{TypeConversion(), ValueTransformation(), std::make_shared<ComplexRepresentation>(),
               std::make_shared<StringRepresentation>(), AffixAppend()});
    return parts;
}

VisualFormatting::VisualFormatting()
    : m_parts(DefaultParts())
{
}

// Makes a new block on each call, even when the parts equal the default ones.
VisualFormatting::VisualFormatting(TypeConversion typeConversion, ValueTransformation valueTransformation,
                                   std::shared_ptr<ComplexRepresentation> complexRepresentation,
                                   std::shared_ptr<StringRepresentation> stringRepresentation,
                                   AffixAppend affixAppend)
    : m_parts(std::make_shared<const TParts>(TParts{
          std::move(typeConversion), std::move(valueTransformation),
          complexRepresentation ? std::move(complexRepresentation)
                                : std::make_shared<ComplexRepresentation>(),
          stringRepresentation ? std::move(stringRepresentation) : std::make_shared<StringRepresentation>(),
          std::move(affixAppend)}))
{
}
