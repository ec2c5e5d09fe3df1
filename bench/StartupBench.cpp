// From process start to the home screen shown with the descriptions loaded: the shipped descriptions,
// and 200 generated ones. Each run starts the probe (the program's set-up and main window, offscreen)
// on scratch user data and stops the clock when it reports the home screen loaded.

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

// Starts the probe, returns the seconds until it reported the home screen loaded (negative on
// failure), then waits for it to end.
double RunProbe(const QString& descriptors)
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

    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) {
        return -1;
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
        return -1;
    }
    std::string output;
    char buffer[256];
    double seconds = -1;
    while (output.find("loaded") == std::string::npos) {
        const ssize_t got = read(pipeEnds[0], buffer, sizeof buffer);
        if (got <= 0) {
            break;
        }
        output.append(buffer, static_cast<size_t>(got));
    }
    if (output.find("loaded") != std::string::npos) {
        seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    close(pipeEnds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    return seconds;
}

void Run(benchmark::State& state, const QString& descriptors)
{
    for (auto _ : state) {
        const double seconds = RunProbe(descriptors);
        if (seconds < 0) {
            state.SkipWithError("the probe did not reach the loaded home screen");
            break;
        }
        state.SetIterationTime(seconds);
    }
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
