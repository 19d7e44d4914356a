#pragma once

#include <cstdint>
#include <string>

// The computer opponent's twenty tuning integers, read once from "Data/main.ai"
// when the engine is made (docs/formats.md, "Computer-opponent parameters").
// The file lists the parameters in the order 0, 1, 2, 4, 5, 6, 3, 7, 8, ..., 19.
class AIData
{
  public:
    static constexpr int kParameters = 20;
    static constexpr int32_t kDefaults[kParameters] = {2,  4,  20, 12, 2,  300, 5,  80, 5,  90,
                                                       40, 50, 25, 10, 12, 12,  10, 50, 50, 60};
    // Which parameter the n-th number of the file sets.
    static constexpr int kFileOrder[kParameters] = {0,  1,  2,  4,  5,  6,  3,  7,  8,  9,
                                                    10, 11, 12, 13, 14, 15, 16, 17, 18, 19};

    // What Read met.
    enum class Outcome { kRead, kNotFound, kOpenError, kDataError };

    // The defaults, then the game's "Data/main.ai".
    AIData();
    // The defaults, then the file at `path`.
    explicit AIData(const std::string& path);

    // Parameter n (0 to 19); 0 for any other n.
    int32_t Parameter(int n) const { return n >= 0 && n < kParameters ? m_values[n] : 0; }
    void SetParameter(int n, int32_t value)
    {
        if (n >= 0 && n < kParameters)
            m_values[n] = value;
    }

    void SetDefaults();
    // Sets the defaults, then reads the file at `path` over them. A missing file
    // (a warning on the engine log) or one that cannot be opened (an error in the
    // error log and a message box) leaves the defaults. The numbers of a file
    // that ends early are taken, the rest stay at their defaults. A word that is
    // not a decimal integer, or a number beyond 32 bits, among the first twenty
    // applies nothing of the file and is reported as "<path> file data error, at
    // or before line <n>" in the error log and a message box.
    Outcome Read(const std::string& path);

    // Where the game's parameter file lies: "Data\main.ai" under the home folder.
    static std::string GamePath();

  private:
    int32_t m_values[kParameters];
};
