/*
 * Holds the segment constructors and the one compiled copy of the program templates for both
 * segment types.
 */
#include "model/RASInformation.h"

SegmentInformation::SegmentInformation(QString time, QString sp, QString event)
    : m_time(std::move(time))
    , m_sp(std::move(sp))
    , m_event(std::move(event))
{
}

// The statement list starts empty, not null, while the full constructor keeps whatever pointer it
// receives.
RateInformation::RateInformation()
    : m_setValueList(MakeSharedList<Statement>())
{
}

RateInformation::RateInformation(QString time, QString sp, QString event, QString rate, QString previousTime,
                                 QString regApplySetValueList, SharedList<Statement> setValueList)
    : m_time(std::move(time))
    , m_sp(std::move(sp))
    , m_event(std::move(event))
    , m_rate(std::move(rate))
    , m_previousTime(std::move(previousTime))
    , m_regApplySetValueList(std::move(regApplySetValueList))
    , m_setValueList(std::move(setValueList))
{
}

// These definitions match the extern template declarations in the header, which stop other sources
// from instantiating the members themselves; dropping one can leave them with unresolved symbols.
template class BasicProgramInformation<SegmentInformation>;
template class BasicProgramInformation<RateInformation>;
template class BasicRASInformation<SegmentInformation>;
template class BasicRASInformation<RateInformation>;
