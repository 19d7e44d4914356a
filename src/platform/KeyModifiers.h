#pragma once

#include <Qt>

#include <functional>
#include <optional>

// The keyboard modifiers held now, as the player's commands read them while they are
// handled (Ctrl for Fire mode, Shift for the range readout, Alt for the second right
// click, the column moves and the zoom around the middle of the view): those of the
// key whose command runs, else the window system's state, or what a test installs in
// its place.
Qt::KeyboardModifiers HeldModifiers();
// Installs a provider; an empty one puts the window system's state back.
void SetModifierProvider(std::function<Qt::KeyboardModifiers()> provider);

// While it lives, the modifiers a key came with are the held ones: its command reads
// them as they were when the key was pressed, not as they are when the window gets
// to it (a quick player, or a busy window, has let go of Alt by then).
class HeldKeyModifiers
{
  public:
    explicit HeldKeyModifiers(Qt::KeyboardModifiers modifiers);
    ~HeldKeyModifiers();
    HeldKeyModifiers(const HeldKeyModifiers&) = delete;
    HeldKeyModifiers& operator=(const HeldKeyModifiers&) = delete;

  private:
    std::optional<Qt::KeyboardModifiers> m_outer;
};
