// From process start to the home screen shown with the descriptions loaded: the shipped descriptions,
// and 200 generated ones. Each run starts the probe (the program's set-up and main window, offscreen)
// on scratch user data and stops the clock when it reports the home screen loaded; the counter is the
// largest resident memory at home of the runs, once the catalogue let go of what it does not keep.

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>

#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "DescriptionGenerator.h"

extern char** environ;

namespace {
constexpr int kGeneratedFiles = 200;
constexpr int kGeneratedRegisters = 500;

// Scratch user data (preferences without the first-run notice) and the generated descriptions.
struct TStartupFolders
{
    QTemporaryDir root;
    QString generated;

    TStartupFolders()
    {
        QDir().mkpath(root.path() + QStringLiteral("/data/Orvalis"));
        QDir().mkpath(root.path() + QStringLiteral("/runtime"));
        QFile::setPermissions(root.path() + QStringLiteral("/runtime"),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QFile preferences(root.path() + QStringLiteral("/data/Orvalis/default.ini"));
        if (preferences.open(QIODevice::WriteOnly)) {
            preferences.write("[PREFERENCES]\nMESSAGECLOUD=1\n");
        }
        generated = root.path() + QStringLiteral("/descriptors");
        QDir().mkpath(generated);
        DescriptionGenerator::WriteDescriptions(generated, kGeneratedFiles, kGeneratedRegisters);
    }
};

const TStartupFolders& Folders()
{
    static const TStartupFolders folders;
    return folders;
}

struct TProbeRun
{
    double seconds = -1; // until the probe reported the home screen loaded; negative on failure
    long residentKb = 0; // its resident memory at home, once the catalogue let go of what it drops
};

// Starts the probe, reads what it reports, then waits for it to end.
TProbeRun RunProbe(const QString& descriptors)
{
    const std::string home = Folders().root.path().toStdString();
    std::vector<std::string> variables = {"QT_QPA_PLATFORM=offscreen", "HOME=" + home,
                                          "XDG_DATA_HOME=" + home + "/data",
                                          "XDG_RUNTIME_DIR=" + home + "/runtime"};
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string variable(*entry);
        const std::string name = variable.substr(0, variable.find('='));
        if (name != "QT_QPA_PLATFORM" && name != "HOME" && name != "XDG_DATA_HOME" &&
            name != "XDG_RUNTIME_DIR") {
            variables.push_back(variable);
        }
    }
    std::vector<char*> envp;
    for (std::string& variable : variables) {
        envp.push_back(variable.data());
    }
    envp.push_back(nullptr);
    std::string program = ORVALIS_STARTUP_PROBE;
    std::string folder = descriptors.toStdString();
    std::vector<char*> argv = {program.data()};
    if (!folder.empty()) {
        argv.push_back(folder.data());
    }
    argv.push_back(nullptr);

    TProbeRun run;
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) {
        return run;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    close(pipeEnds[1]);
    if (spawned != 0) {
        close(pipeEnds[0]);
        return run;
    }
    std::string output;
    char buffer[256];
    const auto readUntil = [&](const char* text, size_t from) {
        while (output.find(text, from) == std::string::npos) {
            const ssize_t got = read(pipeEnds[0], buffer, sizeof buffer);
            if (got <= 0) {
                return false;
            }
            output.append(buffer, static_cast<size_t>(got));
        }
        return true;
    };
    if (readUntil("loaded", 0)) {
        run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    if (readUntil("rss_kb=", 0)) {
        const size_t at = output.find("rss_kb=") + std::strlen("rss_kb=");
        if (readUntil("\n", at)) {
            run.residentKb = std::strtol(output.c_str() + at, nullptr, 10);
        }
    }
    close(pipeEnds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    return run;
}

void Run(benchmark::State& state, const QString& descriptors)
{
    long largestKb = 0;
    for (auto _ : state) {
        const TProbeRun run = RunProbe(descriptors);
        if (run.seconds < 0) {
            state.SkipWithError("the probe did not reach the loaded home screen");
            break;
        }
        state.SetIterationTime(run.seconds);
        largestKb = std::max(largestKb, run.residentKb);
    }
    state.counters["rss_at_home_MB"] = static_cast<double>(largestKb) / 1024.0;
}

void BM_StartupToHomeShippedDescriptions(benchmark::State& state) { Run(state, {}); }

void BM_StartupToHomeGeneratedDescriptions(benchmark::State& state)
{
    Run(state, Folders().generated);
    state.counters["files"] = kGeneratedFiles;
    state.counters["registers/file"] = kGeneratedRegisters;
}
} // namespace

BENCHMARK(BM_StartupToHomeShippedDescriptions)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_StartupToHomeGeneratedDescriptions)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);
