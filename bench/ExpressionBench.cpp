// Evaluating a typical limit on devices of growing register count, by itself and as the check of an edited
// value that first looks its register up: the cost must not follow the count.
#include <memory>

#include <benchmark/benchmark.h>

#include "logic/CStatementEvaluation.h"
#include "model/CRegisterValueCache.h"
#include "model/Device.h"
#include "services/CConfigurationController.h"
#include "services/MemoryPasswordStore.h"

namespace {
// Sets a value for each of the count registers and makes the device holding them current, which is
// the state the benchmarks below evaluate against. The count has to be at least 2, since the last
// two places go to the registers the limit names. It is called ahead of the timed loops, so its
// cost is not measured.
void UseDeviceWithRegisters(int count)
{
    auto registers = MakeSharedList<CRegister>();
    for (int i = 0; i < count; ++i) {
        // With a count of 20, HR_R0 to HR_R17 are fillers, index 18 becomes HR_X_MIN and index 19
        // HR_X_MAX.
        const QString id = i == count - 2   ? QStringLiteral("HR_X_MIN")
                           : i == count - 1 ? QStringLiteral("HR_X_MAX")
                                            : QStringLiteral("HR_R%1").arg(i);
        auto information = std::make_shared<PhysicalInformation>(
            id, static_cast<uint16_t>(i), false, QString(), QString(), QString(), QString(), QString(),
            QString(), QString(), std::make_shared<Statement>(), QString(), 4, false);
        // The limited register is the last of the list, where a walk of the list finds it last.
        const Constraints constraints =
            i == count - 1 ? Constraints(std::make_shared<Statement>(), std::make_shared<Statement>(),
                                         std::make_shared<Statement>(),
                                         std::make_shared<Expression>(QStringLiteral("VALUE>=HR_X_MIN")),
                                         std::make_shared<Expression>(QStringLiteral("VALUE<=HR_X_MAX")))
                           : Constraints();
        registers->append(std::make_shared<PhysicalRegister>(information, SpecialDependency(), constraints,
                                                             VisualFormatting()));
        CRegistersLogicController::SetValue(id, i);
    }
    // The loop gave these two their index, 18 and 19 for a count of 20. Replacing them afterwards
    // keeps the accepted range at 10 to 500 whatever the count.
    CRegistersLogicController::SetValue(QStringLiteral("HR_X_MIN"), 10);
    CRegistersLogicController::SetValue(QStringLiteral("HR_X_MAX"), 500);
    CConfigurationController::SetPasswordStore(std::make_shared<MemoryPasswordStore>());
    (void)CConfigurationController::SetCurrentDevice(
        Device(DeviceIdentification(), About(), QString(), QString(),
               DeviceRegisters(registers, {}, {}, {}, {}, QString()), Communication(), AfterReadRule(),
               RackDimensions(), LocalModulesList(), RegisterBlockArrays(), CompatibleModules(),
               ModuleChannels(), RegisterFields(), MakeSharedStringList()));
}

void BM_EvaluateLimit(benchmark::State& state)
{
    UseDeviceWithRegisters(static_cast<int>(state.range(0)));
    // Constructed outside the loop, so an iteration does not pay for making the Expression.
    const Expression limit(QStringLiteral("VALUE>=HR_X_MIN & VALUE<=HR_X_MAX"));
    int64_t value = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(CRegistersLogicController::EvaluateExpression(limit, value));
        // 7 and 1000 share no factor, so the value takes all of 0 to 999 before repeating: 0, 7,
        // up to 994, then 1. Of these, 491 lie within 10 to 500, so both outcomes are timed.
        value = (value + 7) % 1000;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_EvaluateLimit)->Arg(20)->Arg(2000);

void BM_CheckWithinLimits(benchmark::State& state)
{
    UseDeviceWithRegisters(static_cast<int>(state.range(0)));
    // The only register set up with constraints, one expression for each limit instead of the
    // joined one above.
    const QString limited = QStringLiteral("HR_X_MAX");
    int64_t value = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(CRegistersLogicController::IsWithinLimits(limited, value));
        value = (value + 7) % 1000;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CheckWithinLimits)->Arg(20)->Arg(2000);

void BM_EvaluateTextLimit(benchmark::State& state)
{
    // To be set beside BM_EvaluateLimit at 2000: here each iteration hands over the text itself,
    // while the context is fetched once before the loop.
    UseDeviceWithRegisters(2000);
    const TTextEvaluationContext context = CRegistersLogicController::CurrentTextEvaluationContext();
    int64_t value = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(CTextExpressionEvaluator::Evaluate(
            QStringLiteral("VALUE >= HR_X_MIN & VALUE <= HR_X_MAX"), value, context));
        value = (value + 7) % 1000;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_EvaluateTextLimit);
} // namespace
