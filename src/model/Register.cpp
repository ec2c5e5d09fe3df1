#include "model/Register.h"

#include <utility>

Concatenation::Concatenation(const QString& registerId, const Expression& value)
    : m_register(registerId)
    , m_value(value)
{
}

Composition::Composition()
    : m_concatenations(MakeSharedList<Concatenation>())
{
}

Composition::Composition(SharedList<Concatenation> concatenations)
    : m_concatenations(concatenations ? std::move(concatenations) : MakeSharedList<Concatenation>())
{
}

CRegister::CRegister(SpecialDependency specialDependency, Constraints constraints,
                     VisualFormatting visualFormatting)
    : m_specialDependency(std::move(specialDependency))
    , m_constraints(std::move(constraints))
    , m_visualFormatting(std::move(visualFormatting))
{
}

std::shared_ptr<RegisterInformation> CRegister::GetInformation() const
{
    return std::make_shared<RegisterInformation>();
}

void CRegister::SetInformation(std::shared_ptr<RegisterInformation> /*information*/) {}

PhysicalRegister::PhysicalRegister()
    : m_information(std::make_shared<PhysicalInformation>())
{
}

PhysicalRegister::PhysicalRegister(std::shared_ptr<PhysicalInformation> information,
                                   SpecialDependency specialDependency, Constraints constraints,
                                   VisualFormatting visualFormatting)
    : CRegister(std::move(specialDependency), std::move(constraints), std::move(visualFormatting))
    , m_information(information ? std::shared_ptr<RegisterInformation>(std::move(information))
                                : std::make_shared<PhysicalInformation>())
{
}

void PhysicalRegister::SetInformation(std::shared_ptr<RegisterInformation> information)
{
    if (information) {
        m_information = std::move(information);
    }
}

VirtualRegister::VirtualRegister(std::shared_ptr<VirtualInformation> information,
                                 SpecialDependency specialDependency, Constraints constraints,
                                 Composition composition, VisualFormatting visualFormatting)
    : CRegister(std::move(specialDependency), std::move(constraints), std::move(visualFormatting))
    , m_information(information ? std::shared_ptr<RegisterInformation>(std::move(information))
                                : std::make_shared<VirtualInformation>())
    , m_composition(std::move(composition))
{
}

void VirtualRegister::SetInformation(std::shared_ptr<RegisterInformation> information)
{
    if (information) {
        m_information = std::move(information);
    }
}
