// One register of a description: the bare base, the physical register held at a Modbus address and
// the virtual register composed of others. Held by shared_ptr and shared by every copy of the device.
#pragma once

#include <cstddef>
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

/// The parts a register states or takes from its base, kept in one record. Registers that state
/// nothing share one record, which is never changed: a Set… on a register whose record is shared
/// gives it its own copy first.
struct RegisterParts
{
    SpecialDependency specialDependency;
    Constraints constraints;
    VisualFormatting visualFormatting;
};

/// A bare CRegister is what a lookup answers when no register matches.
class CRegister
{
public:
    /// Shares the default parts of every bare register.
    CRegister();
    CRegister(const CRegister& other);
    CRegister& operator=(const CRegister& other);
    virtual ~CRegister() = default;

    /// The three parts at once, without copies; valid until the register changes or is gone.
    const RegisterParts& Parts() const { return *m_parts; }
    SpecialDependency GetSpecialDependency() const { return m_parts->specialDependency; }
    Constraints GetConstraints() const { return m_parts->constraints; }
    VisualFormatting GetVisualFormatting() const { return m_parts->visualFormatting; }
    void SetSpecialDependency(const SpecialDependency& value) { OwnParts().specialDependency = value; }
    void SetConstraints(const Constraints& value) { OwnParts().constraints = value; }
    void SetVisualFormatting(const VisualFormatting& value) { OwnParts().visualFormatting = value; }

    /// Never null. A bare register answers a new empty record on each call (not a physical register,
    /// no identifier, address 0), so what a caller changes in it reaches no other register.
    virtual std::shared_ptr<RegisterInformation> GetInformation() const;
    /// Does nothing on a bare register.
    virtual void SetInformation(std::shared_ptr<RegisterInformation> information);
    /// The record GetInformation answers, without a new reference to it; valid until the register
    /// changes or is gone. A bare register answers one empty record that nobody changes.
    virtual const RegisterInformation& Information() const;

protected:
    CRegister(SpecialDependency specialDependency, Constraints constraints,
              VisualFormatting visualFormatting);
    /// Null parts read as the default ones.
    explicit CRegister(std::shared_ptr<RegisterParts> parts);
    /// Parts that live beside the register in one allocation and belong to it alone.
    explicit CRegister(RegisterParts* ownParts);

private:
    RegisterParts& OwnParts();

    /// Never null: either m_sharedParts or parts only this register reaches.
    RegisterParts* m_parts;
    /// Null while m_parts sits beside the register in its own allocation.
    std::shared_ptr<RegisterParts> m_sharedParts;
};

class PhysicalRegister : public CRegister
{
public:
    /// Default parts and a new default PhysicalInformation; used for expansion-module registers.
    PhysicalRegister();
    PhysicalRegister(std::shared_ptr<PhysicalInformation> information, SpecialDependency specialDependency,
                     Constraints constraints, VisualFormatting visualFormatting);
    /// Null parts read as the default ones.
    PhysicalRegister(std::shared_ptr<PhysicalInformation> information, std::shared_ptr<RegisterParts> parts);
    /// A copy shares the record of the register it copies, as copies of the record pointer do.
    PhysicalRegister(const PhysicalRegister& other);
    PhysicalRegister& operator=(const PhysicalRegister& other);
    ~PhysicalRegister() override = default;

    /// A register, its information and its parts in one allocation. The record handed out keeps that
    /// allocation alive, so it stays valid after the register is gone.
    static std::shared_ptr<PhysicalRegister> Make(PhysicalInformation&& information,
                                                  SpecialDependency&& specialDependency,
                                                  Constraints&& constraints,
                                                  VisualFormatting&& visualFormatting);
    /// As above, the parts shared with other registers (null: the default ones).
    static std::shared_ptr<PhysicalRegister> Make(PhysicalInformation&& information,
                                                  std::shared_ptr<RegisterParts> parts);
    /// Each thread cuts the allocations Make gives from larger pieces of memory, one after another; a
    /// piece goes back once its thread has gone on to another and nothing cut from it is held. How
    /// many pieces are held now, over every thread.
    static std::size_t BlockPiecesHeld();

    std::shared_ptr<RegisterInformation> GetInformation() const override;
    /// Replaces the record; a null one is ignored so the register never loses its information.
    void SetInformation(std::shared_ptr<RegisterInformation> information) override;
    const RegisterInformation& Information() const override
    {
        return m_information ? *m_information : *m_blockInformation;
    }

private:
    template <bool OwnParts> friend struct TPhysicalRegisterBlock;
    struct TInBlock
    {
    };
    PhysicalRegister(TInBlock, PhysicalInformation* information, RegisterParts* parts);
    PhysicalRegister(TInBlock, PhysicalInformation* information, std::shared_ptr<RegisterParts> parts);

    /// Null while the record is the one made in the register's own allocation.
    std::shared_ptr<RegisterInformation> m_information;
    /// The record made in the register's own allocation, and that allocation.
    RegisterInformation* m_blockInformation = nullptr;
    std::weak_ptr<void> m_block;
};

class VirtualRegister : public CRegister
{
public:
    VirtualRegister(std::shared_ptr<VirtualInformation> information, SpecialDependency specialDependency,
                    Constraints constraints, Composition composition, VisualFormatting visualFormatting);
    /// Null parts read as the default ones.
    VirtualRegister(std::shared_ptr<VirtualInformation> information, std::shared_ptr<RegisterParts> parts,
                    Composition composition);

    std::shared_ptr<RegisterInformation> GetInformation() const override { return m_information; }
    /// Replaces the record; a null one is ignored so the register never loses its information.
    void SetInformation(std::shared_ptr<RegisterInformation> information) override;
    const RegisterInformation& Information() const override { return *m_information; }

    Composition GetComposition() const { return m_composition; }
    void SetComposition(const Composition& value) { m_composition = value; }

private:
    std::shared_ptr<RegisterInformation> m_information;
    Composition m_composition;
};
