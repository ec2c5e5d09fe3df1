// One register of a description: the bare base, the physical register held at a Modbus address and
// the virtual register composed of others. Held by shared_ptr and shared by every copy of the device.
#pragma once

#include <memory>

#include <QtCore/QString>

#include "model/Constraints.h"
#include "model/RegisterInformation.h"
#include "model/SharedList.h"
#include "model/SpecialDependency.h"
#include "model/Statement.h"
#include "model/VisualFormatting.h"

/// One component of a virtual register, in joining order.
class Concatenation
{
public:
    Concatenation(const QString& registerId, const Expression& value);

    QString GetRegister() const { return m_register; }

private:
    QString m_register;
    Expression m_value;
};

class Composition
{
public:
    Composition();
    explicit Composition(SharedList<Concatenation> concatenations);

    SharedList<Concatenation> GetConcatenations() const { return m_concatenations; }

private:
    SharedList<Concatenation> m_concatenations;
};

/// A bare CRegister is what a lookup answers when no register matches.
class CRegister
{
public:
    CRegister() = default;
    CRegister(const CRegister&) = default;
    CRegister& operator=(const CRegister&) = default;
    virtual ~CRegister() = default;

    SpecialDependency GetSpecialDependency() const { return m_specialDependency; }
    Constraints GetConstraints() const { return m_constraints; }
    VisualFormatting GetVisualFormatting() const { return m_visualFormatting; }
    void SetSpecialDependency(const SpecialDependency& value) { m_specialDependency = value; }
    void SetConstraints(const Constraints& value) { m_constraints = value; }
    void SetVisualFormatting(const VisualFormatting& value) { m_visualFormatting = value; }

    /// Never null. A bare register answers a new empty record on each call (not a physical register,
    /// no identifier, address 0), so what a caller changes in it reaches no other register.
    virtual std::shared_ptr<RegisterInformation> GetInformation() const;
    /// Does nothing on a bare register.
    virtual void SetInformation(std::shared_ptr<RegisterInformation> information);

protected:
    CRegister(SpecialDependency specialDependency, Constraints constraints, VisualFormatting visualFormatting);

private:
    SpecialDependency m_specialDependency;
    Constraints m_constraints;
    VisualFormatting m_visualFormatting;
};

class PhysicalRegister : public CRegister
{
public:
    /// Default parts and a new default PhysicalInformation; used for expansion-module registers.
    PhysicalRegister();
    PhysicalRegister(std::shared_ptr<PhysicalInformation> information, SpecialDependency specialDependency,
                     Constraints constraints, VisualFormatting visualFormatting);

    std::shared_ptr<RegisterInformation> GetInformation() const override { return m_information; }
    /// Replaces the record; a null one is ignored so the register never loses its information.
    void SetInformation(std::shared_ptr<RegisterInformation> information) override;

private:
    std::shared_ptr<RegisterInformation> m_information;
};

class VirtualRegister : public CRegister
{
public:
    VirtualRegister(std::shared_ptr<VirtualInformation> information, SpecialDependency specialDependency,
                    Constraints constraints, Composition composition, VisualFormatting visualFormatting);

    std::shared_ptr<RegisterInformation> GetInformation() const override { return m_information; }
    /// Replaces the record; a null one is ignored so the register never loses its information.
    void SetInformation(std::shared_ptr<RegisterInformation> information) override;

    Composition GetComposition() const { return m_composition; }
    void SetComposition(const Composition& value) { m_composition = value; }

private:
    std::shared_ptr<RegisterInformation> m_information;
    Composition m_composition;
};
