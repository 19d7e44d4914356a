#pragma once

#include <cstdarg>
#include "foundation/SourceLocation.h"
#include <string>

// The program's one logging facility. Each line opens its file, appends and closes
// it again, so that a log survives a crash up to its last line. Callers test
// `_loglevel` before they call; the facility itself writes whatever it is given.
// A missing "Logs" folder is made on the first line written to it. A line that its
// file does not take (the folder cannot be made, no file handle is left, the disk
// is full) goes to standard error instead; the file's failure is told there once,
// until a line reaches that file again. Losing a log line never ends the program.

enum LogKind { LOG_DEBUG = 0, LOG_INFO, LOG_NOTICE, LOG_WARNING, LOG_ERROR, LOG_TRACE };

// Where a line goes. Any other channel writes nothing (a message box still follows its flag).
enum LogChannel {
    LOG_STDERR = 0,
    LOG_ERRORS = 1, // the error log, then the same line to the engine log
    LOG_ENGINE = 2,
    LOG_AI = 3,
    LOG_PATH = 4
};

extern int _loglevel;    // 0 to 9
extern int _ai_loglevel; // 0 to 9; read only by the computer opponent's trace writer

// The four log files. InitFoundation fills them from the home folder; SetLogPaths
// lets tests point them elsewhere. While a path is empty its lines go to standard error.
extern std::string _error_log_path;
extern std::string _engine_log_path;
extern std::string _ai_log_path;
extern std::string _path_log_path;

// Fills the four paths as <root>/Logs/<name>.
void SetLogPaths(const std::string& root);

// Points the four log files at <root>/Logs for its lifetime and puts the previous
// paths back when it ends, so that a folder removed afterwards is never written to.
class ScopedLogPaths
{
public:
    explicit ScopedLogPaths(const std::string& root);
    ~ScopedLogPaths();
    ScopedLogPaths(const ScopedLogPaths&) = delete;
    ScopedLogPaths& operator=(const ScopedLogPaths&) = delete;

private:
    std::string saved_[4];
};

// The longest full line, line feed included, and the longest raw-form text; longer
// texts are cut to fit.
constexpr int kLogLineSize = 16384;
constexpr int kLogRawSize = 256;

// Full form: a time-stamped line with a header naming the program, the kind and the
// id (and, for DEBUG, ERROR and TRACE, the source file, line and function). With
// `box` set the whole line is also shown in a message box, except in unattended
// test play.
void logit(int channel, bool box, int kind, int id, const char* file, int line, const char* function,
           const char* format, ...) __attribute__((format(printf, 8, 9)));
void vlogit(int channel, bool box, int kind, int id, const char* file, int line, const char* function,
            const char* format, va_list args);

// Raw form: only the formatted text, no time stamp, header or line end.
void logit(int channel, const char* function, const char* format, ...) __attribute__((format(printf, 3, 4)));

// Writes the line as the full form does, then ends the process with exit code 1.
[[noreturn]] void logfatal(int channel, bool box, int kind, int id, const char* file, int line,
                           const char* function, const char* format, ...)
    __attribute__((format(printf, 8, 9)));

// Bytes below 32 and 127 written as "\x1b" and the like: names and texts from data
// files reach log lines, and a control byte there could fake or hide lines in a
// terminal. The raw form keeps the line feed that ends its text.
std::string EscapeControlBytes(const std::string& text, bool keepFinalLineFeed);

// Changes the log level at run time and tells the player in a message box.
void SetLogLevel(int level);

// Message boxes. The default hook writes the box to standard error and answers with
// the box's first button; the window layer installs a real one, tests one that
// records. The type and answer values follow the usual message-box conventions.
enum MessageBoxType : unsigned {
    MB_OK = 0x0,
    MB_OKCANCEL = 0x1,
    MB_YESNOCANCEL = 0x3,
    MB_YESNO = 0x4,
    MB_ICONERROR = 0x10,
    MB_ICONQUESTION = 0x20,
    MB_ICONWARNING = 0x30,
    MB_ICONINFORMATION = 0x40,
    MB_DEFBUTTON2 = 0x100 // the second button is the default
};

enum MessageBoxAnswer { IDOK = 1, IDCANCEL = 2, IDYES = 6, IDNO = 7 };

using MessageBoxHook = int (*)(const char* text, const char* caption, unsigned type);

// Installs `hook`; null puts the default back. Returns the hook it replaced.
MessageBoxHook SetMessageBoxHook(MessageBoxHook hook);
// Shows a box through the installed hook and returns the button that closed it.
int ShowMessageBox(const char* text, const char* caption, unsigned type);
// The first button of a box type: Yes for the Yes/No kinds, else OK (the answer of
// a box nobody sees).
int FirstButton(unsigned type);

// Writes the entry and exit trace lines of a function: group 1 (ids 2011/2012) at
// log level 1 or more, group 2 (2021/2022) at 3, group 3 (2031/2032) at 5 and group
// 4 (2041/2042) at 7. Below the threshold it costs one integer compare each way.
class TraceScope
{
  public:
    TraceScope(int group, const char* function, SourceLocation where = SourceLocation::current())
        : m_group(group), m_function(function), m_where(where)
    {
        if (_loglevel >= Threshold(group))
            Write(true);
    }

    ~TraceScope()
    {
        if (_loglevel >= Threshold(m_group))
            Write(false);
    }

    TraceScope(const TraceScope&) = delete;
    TraceScope& operator=(const TraceScope&) = delete;

    static constexpr int Threshold(int group) { return 2 * group - 1; }

  private:
    void Write(bool entering) const;

    int m_group;
    const char* m_function;
    SourceLocation m_where;
};
