// The small text parsers of the battle file: objective values and records, item
// paths, dates and phases. The first byte picks the parser, the second gives the
// battle's last turn where one is needed. A refused text leaves its object as
// it was; an accepted one is written and read back the same.

#include "FuzzSupport.h"
#include "model/Date.h"
#include "model/OB.h"
#include "model/Objective.h"
#include "model/Phase.h"

#include <fstream>
#include <sstream>

namespace
{
// The selector byte is taken modulo kParsers, so any value past kDate falls to the phase branch;
// for example 9 % 5 = 4 picks kPhase.
enum Parser { kValues, kObjectiveRecord, kItemPath, kDate, kPhase, kParsers };

template <class T> std::string Written(const T& value)
{
    std::ostringstream out;
    value.Write(out);
    return out.str();
}

void Values(const std::string& text, int32_t last_turn)
{
    Objective objective;
    // A marker value set before parsing, so a refused text can be shown to have left the objective
    // as it was, with its text and per-turn values still empty too.
    objective.fixed[0] = 7;
    if (!objective.ParseObjectiveValues(text.c_str(), last_turn, false)) {
        FUZZ_CHECK(objective.fixed[0] == 7 && objective.text == "" && objective.turn_values.empty());
        return;
    }
    // An accepted text is kept whole in the objective, and parsing that kept text into a fresh
    // objective must give the same values.
    FUZZ_CHECK(objective.text == text.c_str());
    Objective again;
    FUZZ_CHECK(again.ParseObjectiveValues(objective.text, last_turn, false));
    // Both holders are set to 0 first, so the two objectives differ only in what each parse gave
    // them.
    objective.holder = again.holder = 0;
    // Turns run one past the last; with last_turn 3, turns 0 to 4 are compared for both sides.
    for (int32_t turn = 0; turn <= last_turn + 1; ++turn)
        for (int side = 0; side < 2; ++side)
            FUZZ_CHECK(objective.Value(turn, side) == again.Value(turn, side));
}

void Record(const std::string& text, int32_t last_turn)
{
    Objective objective;
    objective.holder = 1;
    std::istringstream in(text);
    // Holder was preset to 1 so a refusal can be shown to change neither it nor the per-turn
    // holders, and to set the read-error flag.
    if (!objective.Read(in, last_turn)) {
        FUZZ_CHECK(_read_error && objective.holder == 1 && objective.turn_holders.empty());
        return;
    }
    const std::string first = Written(objective);
    Objective again;
    std::istringstream back(first);
    FUZZ_CHECK(again.Read(back, last_turn));
    FUZZ_CHECK(Written(again) == first);
}

const OB& Tree()
{
    static OB ob;
    // The tree file is read once per process by this lambda; the check below still runs on every
    // call.
    static bool loaded = [] {
        std::ifstream file(std::string(KDX_TEST_DATA) + "/oob/tree.oob", std::ios::binary);
        return ob.Read(file);
    }();
    FUZZ_CHECK(loaded);
    return ob;
}

void ItemPath(const std::string& text)
{
    // Cleared first so the flag reflects only this lookup.
    ClearReadError();
    Item* item = Tree().FindItem(text.c_str());
    if (!item) {
        FUZZ_CHECK(_read_error);
        return;
    }
    // The path written for a found item must name that same item again.
    FUZZ_CHECK(Tree().FindItem(Tree().ItemPath(item)) == item);
}

template <class T> void ReadBack(const std::string& text)
{
    T value;
    // The default-constructed value's text, which a refused read must leave unchanged.
    const std::string before = Written(value);
    std::istringstream in(text);
    if (!value.Read(in)) {
        FUZZ_CHECK(Written(value) == before);
        return;
    }
    const std::string first = Written(value);
    T again;
    std::istringstream back(first);
    FUZZ_CHECK(again.Read(back));
    FUZZ_CHECK(Written(again) == first);
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::QuietProcess();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    const std::string text(fuzz::Text(data + 2, size - 2));
    // A last turn in 1..40; a second byte of 79 gives 1 + 79 % 40 = 40.
    const int32_t last_turn = 1 + data[1] % 40;
    switch (data[0] % kParsers) {
    case kValues:
        Values(text, last_turn);
        break;
    case kObjectiveRecord:
        Record(text, last_turn);
        break;
    case kItemPath:
        ItemPath(text);
        break;
    case kDate:
        ReadBack<Date>(text);
        break;
    default:
        ReadBack<Phase>(text);
        break;
    }
    return 0;
}
