/*
 * Fills a null rule with a bare base-class rule, so code that reads a newly built dependency can
 * follow either pointer without a check. An empty base register stands for no inheritance.
 */
#include "model/SpecialDependency.h"

#include <utility>

SpecialDependency::SpecialDependency()
    : m_beforeWriteRule(std::make_shared<BeforeWriteRule>())
    , m_afterWriteRule(std::make_shared<AfterWriteRule>())
{
}

SpecialDependency::SpecialDependency(QString baseRegister, std::shared_ptr<BeforeWriteRule> beforeWriteRule,
                                     std::shared_ptr<AfterWriteRule> afterWriteRule)
    : m_baseRegister(std::move(baseRegister))
    , m_beforeWriteRule(beforeWriteRule ? std::move(beforeWriteRule) : std::make_shared<BeforeWriteRule>())
    , m_afterWriteRule(afterWriteRule ? std::move(afterWriteRule) : std::make_shared<AfterWriteRule>())
{
}
