#pragma once

#include <Qt>

#include <functional>

// The keyboard modifiers held now, as the player's commands read them while they are
// handled (Ctrl for Fire mode, Shift for the range readout, Alt for the second right
// click and the zoom around the middle of the view): the window system's state, or
// what a test installs in its place.
Qt::KeyboardModifiers HeldModifiers();
// Installs a provider; an empty one puts the window system's state back.
void SetModifierProvider(std::function<Qt::KeyboardModifiers()> provider);
