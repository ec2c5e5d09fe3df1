// The screens the screenshot tool renders: a name and a function that builds the window to shoot.
// Register a screen from any *Shots.cpp of this folder:
//
//     ORVALIS_SCREENSHOT(kMyDialog, "my-dialog", [] { return new TMyDialog(nullptr); });
//
// The builder runs once per language, after the language is set and the translations are loaded;
// the tool shows the widget offscreen, lets it lay out, writes <name>-<language>.png and deletes it.
#pragma once

#include <functional>
#include <vector>

#include <QtCore/QString>

class QWidget;

namespace ScreenshotRegistry {
/// Builds a top-level widget to shoot; the tool deletes it afterwards.
using Builder = std::function<QWidget*()>;
/// Runs after the shot and before the widget is deleted (to release what the builder held).
using Cleanup = std::function<void()>;

struct Entry
{
    QString name;
    Builder build;
    Cleanup cleanup;
};

void Register(const QString& name, Builder build, Cleanup cleanup = {});
/// Every registered screen, by name.
std::vector<Entry> Entries();

/// Processes events until the condition holds or the time-out passes; true when it holds.
bool WaitFor(const std::function<bool()>& condition, int timeoutMs = 10000);

struct Registrar
{
    Registrar(const char* name, Builder build, Cleanup cleanup = {})
    {
        Register(QString::fromUtf8(name), std::move(build), std::move(cleanup));
    }
};
} // namespace ScreenshotRegistry

#define ORVALIS_SCREENSHOT(id, name, ...) static const ScreenshotRegistry::Registrar id(name, __VA_ARGS__)
