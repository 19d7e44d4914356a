/*
 * The window's caption and the centre of the forces, both read from the engine.
 */
#include "shell/BattleCaption.h"

TextString BattleCaption(const GameEngine& engine)
{
    return engine.Caption();
}

HexCoor ForcesCentre(const GameEngine& engine)
{
    return engine.ForcesCentre(nullptr);
}
