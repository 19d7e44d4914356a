#include "platform/KeyModifiers.h"

#include <QGuiApplication>

namespace
{
std::function<Qt::KeyboardModifiers()>& Provider()
{
    static std::function<Qt::KeyboardModifiers()> provider;
    return provider;
}
} // namespace

Qt::KeyboardModifiers HeldModifiers()
{
    const auto& provider = Provider();
    return provider ? provider() : QGuiApplication::queryKeyboardModifiers();
}

void SetModifierProvider(std::function<Qt::KeyboardModifiers()> provider)
{
    Provider() = std::move(provider);
}
