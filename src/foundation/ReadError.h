#pragma once

// The process-wide read-error flag that every data-file reader shares: a reader
// that meets bad data sets it and returns false, and the caller reports the file
// name and the line where the counting stream buffer stopped.
extern bool _read_error;

inline void SetReadError() { _read_error = true; }
inline void ClearReadError() { _read_error = false; }

// Sets the flag and gives the false that a failing reader returns.
inline bool FailRead()
{
    SetReadError();
    return false;
}
