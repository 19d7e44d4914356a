#include "view/Draw.h"

Draw::Draw(const BattleEngine& engine, QWidget* parent) : ForcesDraw(engine, parent) {}

Draw::~Draw() = default;
