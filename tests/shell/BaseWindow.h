#pragma once

#include "shell/ApplWindow.h"

// The main window's base layer alone, with the file operations the frame asks of it
// doing nothing: the tests and the benchmark of the base layer's own services.
class BaseWindow : public ApplWindow
{
  public:
    using ApplWindow::ApplWindow;
    void NewData() override {}
    bool ReadData(std::istream&, const char*) override { return false; }
    bool WriteData(std::ostream&) override { return false; }
    void OpenData(XCData&) override {}
    void SaveData(XCData&) override {}
};
