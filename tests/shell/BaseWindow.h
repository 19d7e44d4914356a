#pragma once

#include "shell/ApplWindow.h"

// A layer of the main window with the file operations the frame asks of it doing
// nothing: the tests and the benchmarks of a layer's own services.
template <class Layer> class WithoutFiles : public Layer
{
  public:
    using Layer::Layer;
    void NewData() override {}
    bool ReadData(std::istream&, const char*) override { return false; }
    bool WriteData(std::ostream&) override { return false; }
    void OpenData(XCData&) override {}
    void SaveData(XCData&) override {}
};

// The main window's base layer alone.
using BaseWindow = WithoutFiles<ApplWindow>;
