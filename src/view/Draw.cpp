#include "view/Draw.h"

Draw::Draw(const BattleEngine& engine, QWidget* parent) : ZoomDraw(engine, parent) {}

Draw::~Draw() = default;
