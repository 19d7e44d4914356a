/*
 * Keeps process-wide modifier state in function-local statics: HeldModifiers returns a
 * HeldKeyModifiers override first, then an installed provider, then Qt's live query.
 */
#include "platform/KeyModifiers.h"

#include <QGuiApplication>

namespace
{
std::function<Qt::KeyboardModifiers()>& Provider()
{
    static std::function<Qt::KeyboardModifiers()> provider;
    return provider;
}

std::optional<Qt::KeyboardModifiers>& KeyModifiers()
{
    static std::optional<Qt::KeyboardModifiers> modifiers;
    return modifiers;
}
} // namespace

Qt::KeyboardModifiers HeldModifiers()
{
    if (KeyModifiers())
        return *KeyModifiers();
    const auto& provider = Provider();
    return provider ? provider() : QGuiApplication::queryKeyboardModifiers();
}

void SetModifierProvider(std::function<Qt::KeyboardModifiers()> provider)
{
    Provider() = std::move(provider);
}

// The previous override is saved and restored on destruction, so nested scopes unwind in order;
// the keypad flag is stripped.
HeldKeyModifiers::HeldKeyModifiers(Qt::KeyboardModifiers modifiers) : m_outer(KeyModifiers())
{
    KeyModifiers() = modifiers & ~Qt::KeypadModifier;
}

HeldKeyModifiers::~HeldKeyModifiers()
{
    KeyModifiers() = m_outer;
}
