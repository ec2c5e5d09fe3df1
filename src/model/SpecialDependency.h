// The register a register inherits from, and the rules run before and after it is written.
// Value record: copies share the rule objects.
#pragma once

#include <memory>

#include <QtCore/QString>

#include "model/Rules.h"

class SpecialDependency
{
public:
    SpecialDependency();
    SpecialDependency(QString baseRegister, std::shared_ptr<BeforeWriteRule> beforeWriteRule,
                      std::shared_ptr<AfterWriteRule> afterWriteRule);

    QString GetBaseRegister() const { return m_baseRegister; }
    /// The same text without a new reference to it; valid while this record is.
    const QString& BaseRegister() const { return m_baseRegister; }
    std::shared_ptr<BeforeWriteRule> GetBeforeWriteRule() const { return m_beforeWriteRule; }
    std::shared_ptr<AfterWriteRule> GetAfterWriteRule() const { return m_afterWriteRule; }

private:
    QString m_baseRegister;
    std::shared_ptr<BeforeWriteRule> m_beforeWriteRule;
    std::shared_ptr<AfterWriteRule> m_afterWriteRule;
};
