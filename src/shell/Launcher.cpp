/*
 * Finds the campaign launcher executable and starts it as a detached process with a separate
 * argument list. FindLauncher first looks for a regular file named kLauncherName in the running
 * program's own folder, which it resolves through /proc/self/exe. Failing that, it asks
 * QStandardPaths to search the PATH. RunLauncher logs a notice and returns false when both
 * searches come back empty.
 */
#include "shell/Launcher.h"

#include "foundation/Logging.h"
#include "shell/CommandLine.h"

#include <QProcess>
#include <QStandardPaths>
#include <QStringList>

#include <filesystem>
#include <system_error>

namespace
{
std::string ProgramFolder()
{
    std::error_code error;
    std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    // A failed readlink yields an empty folder, so FindLauncher goes straight to the PATH search.
    return error ? std::string() : self.parent_path().string();
}

std::string Joined(const std::string& program, const std::vector<std::string>& arguments)
{
    // Builds text for the log line only; the process receives the arguments as a list, one string
    // each.
    std::string text = program;
    for (const std::string& argument : arguments)
        text += " " + argument;
    return text;
}
} // namespace

std::string FindLauncher()
{
    std::string folder = ProgramFolder();
    if (!folder.empty()) {
        std::filesystem::path beside = std::filesystem::path(folder) / kLauncherName;
        std::error_code error;
        if (std::filesystem::is_regular_file(beside, error))
            return beside.string();
    }
    return QStandardPaths::findExecutable(kLauncherName).toStdString();
}

bool RunLauncher(const std::vector<std::string>& arguments)
{
    std::string program = FindLauncher();
    if (program.empty()) {
        logit(LOG_ENGINE, false, LOG_NOTICE, 100, __FILE__, __LINE__, __func__,
              "in %s(), the campaign launcher %s was not found", __func__, kLauncherName);
        return false;
    }
    logit(LOG_ENGINE, false, LOG_INFO, 1, __FILE__, __LINE__, __func__, "in %s(), exec'ing command: %s",
          __func__, Joined(program, arguments).c_str());
    QStringList list;
    for (const std::string& argument : arguments)
        list << QString::fromStdString(argument);
    // startDetached answers whether the process started; the launcher keeps running on its own and
    // its exit status is not collected here.
    return QProcess::startDetached(QString::fromStdString(program), list);
}
