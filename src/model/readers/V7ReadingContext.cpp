#include "model/readers/V7ReadingContext.h"

#include "model/Register.h"

void V7ReadingContext::AddReaderRegister(const std::shared_ptr<CRegister>& reg)
{
    AddReaderRegister(reg->GetInformation()->GetUniqueIdentifier(), reg);
}

void V7ReadingContext::AddReaderRegister(const QString& uniqueIdentifier, const std::shared_ptr<CRegister>& reg)
{
    // The index keeps the first register of each identifier, which is what a search from the start
    // of the list would find; descriptions of thousands of registers look bases up constantly. One
    // hash per register: the slot of a new identifier is made empty and filled here.
    std::shared_ptr<CRegister>& first = m_firstById[uniqueIdentifier];
    if (!first) {
        first = reg;
    }
}

std::shared_ptr<CRegister> V7ReadingContext::FindReaderRegister(const QString& uniqueIdentifier) const
{
    const auto found = m_firstById.constFind(uniqueIdentifier);
    if (found != m_firstById.constEnd()) {
        return found.value();
    }
    return std::make_shared<CRegister>();
}

void V7ReadingContext::ClearReaderRegisters()
{
    m_firstById.clear();
}

QString V7ReadingContext::ExpandBlockName(const QString& text) const
{
    if (!Block.Active || text.isEmpty()) {
        return text;
    }
    static const QString kBlockMark = QStringLiteral("_X");
    static const QString kNumberMark = QStringLiteral("N_BLOCK");
    // Most texts of a block name neither mark: they are kept as they are, with no new text made.
    const qsizetype firstBlockMark = text.indexOf(kBlockMark);
    if (firstBlockMark < 0 && !text.contains(kNumberMark)) {
        return text;
    }
    const QString number = QString::number(Block.Number);

    QString result;
    result.reserve(text.size() + 4 * (Block.Suffix.size() + number.size()));
    qsizetype from = 0;
    for (qsizetype at = firstBlockMark; at >= 0; at = text.indexOf(kBlockMark, from)) {
        result += QStringView(text).mid(from, at - from);
        result += Block.Suffix;
        result += number;
        from = at + kBlockMark.size();
    }
    result += QStringView(text).mid(from);
    result.replace(kNumberMark, number);
    return result;
}
